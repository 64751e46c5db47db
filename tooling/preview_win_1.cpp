/*
 * Shows a picture, either a tool drawing (mode 0 or above) or the main window's rendered view
 * (mode below 0), in a kept image sized by the width and height edits. From there it is printed
 * (or sent to a PDF file), written to the desktop as BMP, JPEG, EMF or DXF, or copied to the
 * clipboard. open_PREVIEW_win builds the window, loads the settings with load_settings, runs it
 * modally and reads the settings back. Size edits, panel resizes and picture switches all end in
 * rerender, which draws a TG2_canvas through picture_source and Draw_preview into picture_;
 * painting only copies that image. arrange_panel moves the top panel's buttons beside or below the
 * other controls as the width changes.
 */
#include "tooling/preview_win_1.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QFileDialog>

#include "platform/qt/file_dialog.h"
#include "platform/qt/print_dialog.h"
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "common/ats_func.h"
#include "common/text_file.h"
#include "common/widgets/paint_panel.h"
#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/app.h"
#include "platform/qt/qtext.h"
#include "tooling/core/emf_writer.h"
#include "tooling/g2_painter.h"

namespace {

// Each picture side in pixels is held to 20..2000 when settings are loaded, when a size edit is
// left and for every output.
constexpr int kSize_min = 20;
constexpr int kSize_max = 2000;
// The margin is converted to device pixels as mm × resolution / 25.4: at 600 dpi, 15 mm is about
// 354 pixels.
constexpr double kBinding_margin_mm = 15.0;

QString q(const char* cp932) { return plat::to_qstring(cp932); }

}  // namespace

// Returns true only when the printer is ready to print: either the print dialog was accepted, or
// no printer exists and a PDF file was chosen. Any cancel returns false.
bool TPreview_dialogs::choose_printer(QPrinter& printer, QWidget* parent) {
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // Without a printer there is nothing to choose: the print goes into a PDF file.
    if (plat::message_box("プリンタがインストールされていません。\r\nPDF ファイルに印刷しますか？", "印刷",
                          plat::MB_OKCANCEL | plat::MB_ICONQUESTION) != plat::IDOK)
      return false;
    QFileDialog dlg(parent, q("PDF ファイルに印刷"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    plat::japanese_columns(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(q("PDF ファイル (*.pdf)"));
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.selectFile(plat::path_to_qstring(plat::desktop_folder() / "velmor.pdf"));
    // A cancelled dialog or an empty selection ends printing before the printer is changed.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString file = dlg.selectedFiles().front();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
  }
  QPrintDialog d(&printer, parent);
  plat::japanese_print_texts(d);
  return d.exec() == QDialog::Accepted;
}

TPREVIEW_win::TPREVIEW_win(Ttooling_host& host, TG2& g, int mode, const TPreview_tool* tool,
                           TPreview_dialogs& dialogs, QWidget* parent)
    : QDialog(parent), host_(host), g_(g), mode_(mode), dialogs_(dialogs) {
  // The tool is copied, so the caller's object need not outlive the window. Without one, tool_
  // stays null: output names use tool number 0 and the drawing keeps its default tool fields.
  if (tool) tool_ = std::make_unique<TPreview_tool>(*tool);
  setObjectName(QStringLiteral("PREVIEW_win"));
  caption_ = q("印刷プレビュー");
  setWindowTitle(caption_);
  build();
}

TPREVIEW_win::~TPREVIEW_win() = default;

// The tag is passed to the handler chosen by `option`. Tags overlap between the two kinds: output
// tag 7 copies a bitmap, while option tag 7 sets the upper margin.
QAction* TPREVIEW_win::add_action(QMenu* m, const char* name, const char* text, int tag,
                                  bool option) {
  QAction* a = m->addAction(q(text));
  a->setObjectName(QString::fromLatin1(name));
  a->setProperty("tag", tag);
  if (option)
    connect(a, &QAction::triggered, this, [this, tag] { chk_whiteClick(tag); });
  else
    connect(a, &QAction::triggered, this, [this, tag] { print_btnClick(tag); });
  return a;
}

void TPREVIEW_win::build() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->setSizeConstraint(QLayout::SetNoConstraint);

  menu_ = new QMenuBar(this);
  menu_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  root->setMenuBar(menu_);
  QMenu* out = menu_->addMenu(q("画像出力(&B)"));
  add_action(out, "BMP_BTN", "BMP出力", 2, false);
  add_action(out, "Jpeg_btn", "Jpeg出力", 3, false);
  META_BTN = add_action(out, "META_BTN", "メタファイル出力", 4, false);
  DXF_BTN = add_action(out, "DXF_BTN", "DXF出力", 5, false);
  add_action(out, "BMP2CLIP_btn", "BMPをクリップボードにコピー", 7, false);
  meta2clip_btn = add_action(out, "meta2clip_btn", "メタファイルをクリップボードにコピー", 8, false);
  QAction* jpeg1 = out->addAction(q("Jpegをクリップボードにコピー"));
  jpeg1->setObjectName(QStringLiteral("Jpeg1"));
  jpeg1->setProperty("tag", 10);
  jpeg1->setVisible(false);

  QMenu* other = menu_->addMenu(q("その他の設定"));
  // The exclusive group keeps exactly one margin side checked; the left side is checked until
  // load_settings runs.
  auto* margin = new QActionGroup(this);
  chk_upper = add_action(other, "chk_upper", "綴じ代は上側につける", 7, true);
  chk_left = add_action(other, "chk_left", "綴じ代は左側につける", 8, true);
  for (QAction* a : {chk_upper, chk_left}) {
    a->setCheckable(true);
    margin->addAction(a);
  }
  chk_left->setChecked(true);
  QMenu* jpeg = other->addMenu(q("jpeg 設定"));
  chk_gray_scale = add_action(jpeg, "chk_gray_scale", "グレースケール", 5, true);
  chk_progressive = add_action(jpeg, "chk_progressive", "段階的表示設定", 6, true);
  chk_gray_scale->setCheckable(true);
  chk_progressive->setCheckable(true);
  jpeg->addSeparator();
  auto* quality = new QActionGroup(this);
  // Item i is named C(i·10) with tag 10+i and stored at quality_[i-1]. For example, i = 9 gives
  // "C90", tag 19 and index 8; chk_whiteClick maps tag 19 back to jpeg_step_ 9, and JPEG output
  // uses quality 90.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "C" + std::to_string(i * 10);
    const std::string text = i < 10 ? std::to_string(i * 10) + " %" : "100%";
    QAction* a = add_action(jpeg, name.c_str(), text.c_str(), 10 + i, true);
    a->setCheckable(true);
    quality->addAction(a);
    quality_[static_cast<std::size_t>(i - 1)] = a;
  }
  quality_[8]->setChecked(true);  // "90 %"
  QAction* quit = other->addAction(q("終了(&X)"));
  quit->setObjectName(QStringLiteral("close1"));
  connect(quit, &QAction::triggered, this, &QDialog::reject);

  // The top panel: its controls sit at their natural size and are cut when the window is
  // narrower, so the picture can take any width from 20 pixels up. The buttons stand beside
  // the sizes and switches where the width allows, else in a row below them.
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* inner = new QWidget(Panel1);
  auto* rows = new QVBoxLayout(inner);
  rows->setContentsMargins(4, 3, 4, 3);
  rows->setSpacing(2);
  // The size edits above the check boxes (two rows of two), the buttons beside them.
  panel_grid_ = new QGridLayout;
  panel_grid_->setHorizontalSpacing(8);
  panel_grid_->setVerticalSpacing(2);
  panel_grid_->setColumnStretch(2, 1);
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  auto* row1 = new QHBoxLayout;
  auto* checks = new QGridLayout;
  checks->setHorizontalSpacing(12);
  checks->setVerticalSpacing(0);
  left->addLayout(row1);
  left->addLayout(checks);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(2);
  panel_grid_->addLayout(left, 0, 0);
  panel_grid_->addLayout(buttons, 0, 1);
  rows->addLayout(panel_grid_);
  panel_inner_ = inner;
  panel_left_ = left;
  panel_buttons_ = buttons;
  // The width fits six digits plus 12 pixels. The filter sends focus and Enter on these edits to
  // X_sizeEnter and X_sizeExit.
  auto make_edit = [&](const char* name, const char* label, int tag) {
    row1->addWidget(new QLabel(q(label), inner));
    auto* e = new QLineEdit(inner);
    e->setObjectName(QString::fromLatin1(name));
    e->setProperty("tag", tag);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    e->installEventFilter(this);
    row1->addWidget(e);
    return e;
  };
  X_size = make_edit("X_size", "横のサイズ", 1);
  Y_size = make_edit("Y_size", "縦のサイズ", 2);
  // These sizes hold only until load_settings puts the saved ones in.
  X_size->setText(QStringLiteral("400"));
  Y_size->setText(QStringLiteral("300"));
  print_btn = new QPushButton(q("印刷"), inner);
  print_btn->setObjectName(QStringLiteral("print_btn"));
  print_btn->setProperty("tag", 1);
  print_btn->setAutoDefault(false);
  connect(print_btn, &QPushButton::clicked, this, [this] { print_btnClick(1); });
  close_btn = new QPushButton(q("閉じる"), inner);
  close_btn->setObjectName(QStringLiteral("close_btn"));
  close_btn->setAutoDefault(false);
  connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
  row1->addStretch(1);
  buttons->addWidget(print_btn);
  buttons->addWidget(close_btn);
  buttons->addStretch(1);
  // The check boxes fill a two-column grid in order: white (0,0), rotate (0,1), high quality
  // (1,0), extra data (1,1).
  int placed = 0;
  auto make_check = [&](const char* name, const char* text, int tag) {
    auto* c = new QCheckBox(q(text), inner);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("tag", tag);
    connect(c, &QCheckBox::clicked, this, [this, tag] { chk_whiteClick(tag); });
    checks->addWidget(c, placed / 2, placed % 2);
    ++placed;
    return c;
  };
  chk_white = make_check("chk_white", "背景を白にする", 3);
  chk_rotate = make_check("chk_rotate", "用紙を横にする", 1);
  chk_high_quality = make_check("chk_high_quality", "高品質で印刷する", 4);
  chk_print_at_data = make_check("chk_print_at_data", "付加データ表示あり", 9);
  inner->adjustSize();
  // The height is fixed to the contents' hint and the width is ignored, so the panel can be
  // narrower than its contents; its resize events drive arrange_panel.
  Panel1->setFixedHeight(inner->sizeHint().height());
  Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  Panel1->setMinimumWidth(0);
  Panel1->installEventFilter(this);
  root->addWidget(Panel1);

  p_pnl = new TPaintPanel(this);
  p_pnl->setObjectName(QStringLiteral("p_pnl"));
  p_pnl->SetRepaint_flag(false);
  // With an ignored size policy, the window's size decides the panel's size. The panel's resize
  // events reach p_pnlResize, which makes the edits follow.
  p_pnl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  p_pnl->setMinimumSize(1, 1);
  p_pnl->installEventFilter(this);
  p_pnl->OnPaint = [this](TPaintPanel&, QPainter& p) {
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
  };
  root->addWidget(p_pnl, 1);

  // In the view mode the metafile, DXF and metafile-clipboard items are hidden.
  if (mode_ == kPreview_mode_view) {
    META_BTN->setVisible(false);
    DXF_BTN->setVisible(false);
    meta2clip_btn->setVisible(false);
  } else {
    DXF_BTN->setVisible(true);
  }
}

// ready_ is cleared while the controls are set, because resize_to_picture resizes the picture
// panel and p_pnlResize would otherwise draw mid-load. One rerender follows at the end.
void TPREVIEW_win::load_settings(const TPreview_settings& s) {
  ready_ = false;
  // An out-of-range step is clamped first: 0 becomes 1 (item C10), and 15 becomes 10 (C100).
  jpeg_step_ = std::clamp(s.jpeg_step, 1, 10);
  const QString item = QStringLiteral("C%1").arg(jpeg_step_ * 10);
  for (QAction* a : quality_)
    if (a->objectName() == item) a->setChecked(true);
  chk_gray_scale->setChecked(s.gray_scale);
  chk_progressive->setChecked(s.progressive);
  chk_rotate->setChecked(s.rotate);
  chk_white->setChecked(s.white);
  chk_high_quality->setChecked(s.high_quality);
  chk_print_at_data->setChecked(s.print_at_data);
  high_quality_ = s.high_quality;
  left_margin_ = s.left_margin;
  (s.left_margin ? chk_left : chk_upper)->setChecked(true);
  // A stored width of 5000 becomes 2000. The clamped values also become the fallbacks used for
  // unreadable edit text.
  const int w = std::clamp(s.width, kSize_min, kSize_max);
  const int h = std::clamp(s.height, kSize_min, kSize_max);
  X_size->setText(QString::number(w));
  Y_size->setText(QString::number(h));
  saved_w_ = w;
  saved_h_ = h;
  resize_to_picture(w, h);
  ready_ = true;
  rerender();
}

TPreview_settings TPREVIEW_win::settings() const {
  TPreview_settings s;
  s.gray_scale = chk_gray_scale->isChecked();
  s.progressive = chk_progressive->isChecked();
  s.rotate = chk_rotate->isChecked();
  s.white = chk_white->isChecked();
  s.jpeg_step = jpeg_step_;
  // The edits are read as they stand, with the last accepted sizes as fallbacks. No clamp is
  // applied here; load_settings clamps the values on the next load.
  s.width = edit_value(X_size, saved_w_);
  s.height = edit_value(Y_size, saved_h_);
  s.left_margin = left_margin_;
  s.high_quality = high_quality_;
  s.print_at_data = chk_print_at_data->isChecked();
  return s;
}

// Text that is_integer_text refuses, such as "abc", yields the fallback unchanged.
int TPREVIEW_win::edit_value(QLineEdit* e, int fallback) const {
  const std::string t = plat::from_qstring(e->text());
  if (!is_integer_text(t, false)) return fallback;
  return static_cast<int>(std::stol(t));
}

bool TPREVIEW_win::eventFilter(QObject* o, QEvent* e) {
  if (o == Panel1 && e->type() == QEvent::Resize) {
    arrange_panel(Panel1->width());
  } else if (o == p_pnl && e->type() == QEvent::Resize) {
    p_pnlResize();
  } else if (o == X_size || o == Y_size) {
    auto* edit = static_cast<QLineEdit*>(o);
    if (e->type() == QEvent::FocusIn) {
      X_sizeEnter(edit);
    } else if (e->type() == QEvent::FocusOut) {
      // Leaving an edit clamps but resizes only when the panel's size differs. Enter always
      // resizes and is consumed, so it goes no further.
      X_sizeExit(true, false);
    } else if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        X_sizeExit(true, true);
        return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}

// Records the value the edit holds on entry as its fallback, so text typed later that is not a
// number falls back to it.
void TPREVIEW_win::X_sizeEnter(QLineEdit* e) {
  if (e == X_size) saved_w_ = edit_value(X_size, saved_w_);
  else saved_h_ = edit_value(Y_size, saved_h_);
}

// Leaving an edit and Enter both clamp to 20..2000 (a huge value would size the window and
// its pictures without bound); Enter always resizes.
void TPREVIEW_win::X_sizeExit(bool clamp, bool always) {
  // Each size is clamped to [20, max(20, min(2000, room))]. With room 1900: 2500 gives 1900 and
  // the range message, 1950 gives 1900 and the screen message, and 5 gives 20.
  int w = edit_value(X_size, saved_w_);
  int h = edit_value(Y_size, saved_h_);
  std::string said;
  if (clamp) {
    // The picture is the window's panel: it is also kept within the screen's room.
    const QSize room = picture_room();
    auto fit = [&](int& v, int most, const char* name) {
      const int to = std::clamp(v, kSize_min, std::max(kSize_min, std::min(kSize_max, most)));
      if (to == v) return;
      said += std::string(said.empty() ? "" : "\r\n") + name + " " + std::to_string(v) +
              (v < kSize_min || v > kSize_max
                   ? " は " + std::to_string(kSize_min) + "～" + std::to_string(kSize_max) +
                         " の範囲にありません"
                   : " は画面に収まりません") +
              "。" + std::to_string(to) + " にしました。";
      v = to;
    };
    fit(w, room.width(), "横のサイズ");
    fit(h, room.height(), "縦のサイズ");
  }
  X_size->setText(QString::number(w));
  Y_size->setText(QString::number(h));
  // (The texts are fixed first: the box takes the focus from the edit, which checks again.)
  if (!said.empty()) plat::message_box(said, "印刷プレビュー", plat::MB_OK | plat::MB_ICONINFORMATION);
  // The fallbacks take the values now shown, after the message box, whose focus change calls this
  // again.
  saved_w_ = w;
  saved_h_ = h;
  // The picture is redrawn even when the size is unchanged.
  if (always || w != p_pnl->width() || h != p_pnl->height()) resize_to_picture(w, h);
  rerender();
}

// The width needed to keep the buttons beside the controls is the margins plus the left column's
// hint, the spacing and the widest button. Below that width the buttons move to a left-to-right
// row under the controls. The layout changes only when the side flips, which buttons_below_
// tracks.
void TPREVIEW_win::arrange_panel(int width) {
  const QMargins m = panel_inner_->layout()->contentsMargins();
  // The buttons beside the switches stand in a column as wide as the widest of them, whether
  // they stand in a row below now or not.
  int column = 0;
  for (int i = 0; i < panel_buttons_->count(); ++i)
    column = std::max(column, panel_buttons_->itemAt(i)->sizeHint().width());
  const int beside = m.left() + panel_left_->sizeHint().width() +
                     panel_grid_->horizontalSpacing() + column + m.right();
  const bool below = width < beside;
  if (below != buttons_below_) {
    buttons_below_ = below;
    panel_grid_->removeItem(panel_buttons_);
    panel_buttons_->setDirection(below ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (below) panel_grid_->addLayout(panel_buttons_, 1, 0, Qt::AlignLeft);
    else panel_grid_->addLayout(panel_buttons_, 0, 1);
    panel_inner_->layout()->activate();
  }
  const QSize need = panel_inner_->sizeHint();
  // The inner widget is at least as wide as its hint, so a narrower Panel1 cuts it. Panel1's
  // height follows the hint, which grows by a row when the buttons stand below.
  panel_inner_->resize(std::max(width, need.width()), need.height());
  if (Panel1->height() != need.height()) Panel1->setFixedHeight(need.height());
}

void TPREVIEW_win::resize_to_picture(int w, int h) {
  // The panel is arranged first, because its height (taller with the buttons below) goes into the
  // window height.
  arrange_panel(w);
  const int top = menu_->sizeHint().height() + Panel1->height();
  // The minimum is cleared so the window can also shrink. The window is the picture size plus the
  // menu's and the panel's heights.
  setMinimumSize(0, 0);
  resize(w, h + top);
  // Laid out at once, so the panel has the new size before anything reads it.
  if (layout()) layout()->activate();
  if (isVisible()) plat::move_on_screen(this, x(), y());
}

// The screen's available area less the window frame and the bars above the picture. Without a
// screen only the 2000 limit applies.
QSize TPREVIEW_win::picture_room() const {
  const QScreen* sc = screen();
  if (!sc) return QSize(kSize_max, kSize_max);
  const QSize frame = frameGeometry().size() - size();
  const int top = menu_->sizeHint().height() + Panel1->height();
  const QRect a = sc->availableGeometry();
  return QSize(a.width() - frame.width(), a.height() - frame.height() - top);
}

void TPREVIEW_win::p_pnlResize() {
  // Dragging the window's edge sets the edits to the panel's size, unclamped. This is ignored
  // until load_settings has finished.
  if (!ready_) return;
  X_size->setText(QString::number(p_pnl->width()));
  Y_size->setText(QString::number(p_pnl->height()));
  rerender();
}

TPreview_picture TPREVIEW_win::picture_source(int width, int height, bool force_white) {
  TPreview_picture pic;
  pic.mode = mode_;
  pic.white = chk_white->isChecked();
  pic.print_at_data = chk_print_at_data->isChecked();
  pic.text_height = text_height_;
  pic.back_color = host_.back_color();
  pic.nc_name = host_.nc_file_name();
  pic.file_line = host_.file_line();
  pic.date_text = tooling_date_text(host_.now());
  // In tool mode the host's background colour always overrides the copied drawing's own. In view
  // mode the host renders the view less twice preview_picture_top in height, at least 1: with a
  // height of 300 and a top of 20, the view is 260 tall.
  if (mode_ >= 0) {
    if (tool_) {
      pic.tool = tool_->tool;
      pic.holder = tool_->holder;
      pic.draw = tool_->draw;
    }
    pic.draw.back_color = pic.back_color;
  } else {
    const int top = preview_picture_top(text_height_);
    pic.view = host_.render_view(width, std::max(height - 2 * top, 1), force_white || pic.white);
  }
  return pic;
}

TG2_canvas TPREVIEW_win::picture_canvas(int width, int height, bool force_white) {
  TG2_canvas c;
  const TPreview_picture pic = picture_source(width, height, force_white);
  // A fresh canvas is drawn on every call. force_white is passed for printing and for DXF with a
  // white background.
  Draw_preview(g_, c, pic, width, force_white, height);
  return c;
}

// The picture is drawn into a kept image when its size or an option changes; painting only
// copies it. While the main window is busy the last picture stays.
void TPREVIEW_win::rerender() {
  if (!ready_ || host_.busy()) return;
  const int w = p_pnl->width(), h = p_pnl->height();
  // A zero-sized panel, as during layout, keeps the previous picture.
  if (w <= 0 || h <= 0) return;
  // The title shows the drawing state only while the picture is rendered, then the caption
  // returns.
  setWindowTitle(q("描画中"));
  picture_ = render_G2_canvas(picture_canvas(w, h, false), w, h);
  setWindowTitle(caption_);
  p_pnl->update();
}

void TPREVIEW_win::chk_whiteClick(int tag) {
  if (!ready_) return;
  switch (tag) {
    // Only the white background and the extra data change the picture. Rotate (tag 1) reaches the
    // default branch and does nothing, since it is read only when printing; high quality is only
    // stored for the settings.
    case 3: case 9: rerender(); break;
    case 4: high_quality_ = chk_high_quality->isChecked(); break;
    case 5: case 6: break;  // the item keeps its own check mark
    case 7: case 8:
      left_margin_ = tag == 8;
      (tag == 8 ? chk_left : chk_upper)->setChecked(true);
      break;
    default:
      if (tag >= 11 && tag <= 20) {
        jpeg_step_ = tag - 10;
        quality_[static_cast<std::size_t>(tag - 11)]->setChecked(true);
      }
      break;
  }
}

bool TPREVIEW_win::write_output(const std::filesystem::path& name, const QByteArray& bytes) {
  // Output always goes to the desktop folder under `name`. Empty bytes mean the encoder produced
  // nothing and are reported as such. Returns true only when the file was written; otherwise the
  // caption is restored and a message says why.
  const std::filesystem::path target = plat::desktop_folder() / name;
  std::string err;
  if (!bytes.isEmpty() &&
      plat::write_file_replacing(target, std::string_view(bytes.constData(),
                                                          static_cast<std::size_t>(bytes.size())),
                                 &err))
    return true;
  if (bytes.isEmpty()) err = "encoder";
  setWindowTitle(caption_);
  plat::message_box(path_text(name) + " を書き込めませんでした。\r\n" + plat::utf8_to_cp932(err),
                    "velmor", plat::MB_OK | plat::MB_ICONSTOP);
  return false;
}

void TPREVIEW_win::print_btnClick(int tag) {
  // Output sizes come from the edits, clamped, not from the panel's size, so a typed size not yet
  // taken is still honoured within 20..2000.
  const int w = std::clamp(edit_value(X_size, saved_w_), kSize_min, kSize_max);
  const int h = std::clamp(edit_value(Y_size, saved_h_), kSize_min, kSize_max);
  const int tool_no = tool_ ? tool_->tool.T_number : 0;
  const std::filesystem::path nc = host_.nc_path();
  // The extension is chosen by mode; every call passes the same one for both modes.
  auto name_of = [&](const char* tool_ext, const char* view_ext) {
    return preview_output_file(mode_, nc, tool_no, mode_ >= 0 ? tool_ext : view_ext);
  };
  auto title = [this](const std::filesystem::path& name, const char* what) {
    setWindowTitle(plat::path_to_qstring(name) + q(what));
  };
  switch (tag) {
    case 1:
      print_picture();
      break;
    case 2: {
      const std::filesystem::path name = name_of(".bmp", ".bmp");
      title(name, " をデスクトップに出力");
      if (write_output(name, bmp_bytes(render_G2_canvas(picture_canvas(w, h, false), w, h))))
        title(name, " をデスクトップに出力しました");
      break;
    }
    case 3: {
      const std::filesystem::path name = name_of(".jpg", ".jpg");
      title(name, " をデスクトップに出力中");
      const QImage img = render_G2_canvas(picture_canvas(w, h, false), w, h);
      if (write_output(name, jpeg_bytes(img, 10 * jpeg_step_, chk_gray_scale->isChecked(),
                                        chk_progressive->isChecked())))
        title(name, " をデスクトップに出力しました");
      break;
    }
    case 4: {
      // Metafile, DXF and metafile-clipboard output do nothing in view mode (mode below 0).
      if (mode_ < 0) break;
      const std::filesystem::path name = name_of(".emf", ".emf");
      title(name, " をデスクトップに出力中");
      const std::string emf = emf_from_canvas(picture_canvas(w, h, false), w, h);
      if (write_output(name, QByteArray(emf.data(), static_cast<qsizetype>(emf.size()))))
        title(name, " をデスクトップに出力しました");
      break;
    }
    case 5: {
      if (mode_ < 0) break;
      const std::filesystem::path name = name_of(".dxf", ".dxf");
      title(name, " をデスクトップに出力中");
      {
        // While the scope lives, the drawing's DXF text collects in g_.dxf_text. The canvas itself
        // is discarded, and the background is white when that option is checked.
        TG2_capture_scope capture(g_);
        picture_canvas(w, h, chk_white->isChecked());
      }
      const std::string dxf = G2_DXF_file_text(g_.dxf_text);
      if (write_output(name, QByteArray(dxf.data(), static_cast<qsizetype>(dxf.size()))))
        title(name, " をデスクトップに出力しました");
      break;
    }
    case 7:
    case 8: {
      if (tag == 8 && mode_ < 0) break;
      setWindowTitle(q("クリップボード出力中"));
      const TG2_canvas c = picture_canvas(w, h, false);
      const QImage img = render_G2_canvas(c, w, h);
      if (tag == 7) {
        QApplication::clipboard()->setImage(img);
      } else {
        // X11 has no metafile format: the EMF bytes go under their MIME types, with the
        // bitmap for programs that take no EMF.
        const std::string emf = emf_from_canvas(c, w, h);
        const QByteArray bytes(emf.data(), static_cast<qsizetype>(emf.size()));
        // The clipboard takes ownership of the QMimeData.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/x-emf"), bytes);
        data->setData(QStringLiteral("image/emf"), bytes);
        data->setImageData(img);
        QApplication::clipboard()->setMimeData(data);
      }
      setWindowTitle(q("クリップボードに出力しました"));
      break;
    }
    default:
      break;
  }
}

// One page: the picture as vectors (mode -1: with the rendered view in it), scaled into the
// printable area less the binding margin, its aspect kept.
void TPREVIEW_win::print_picture() {
  // The orientation is set before the dialog so the dialog shows it. It is set again afterwards,
  // so the rotate check overrides any orientation chosen in the dialog.
  QPrinter printer(chk_high_quality->isChecked() ? QPrinter::HighResolution
                                                 : QPrinter::ScreenResolution);
  printer.setPageOrientation(chk_rotate->isChecked() ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait);
  if (!dialogs_.choose_printer(printer, this)) return;
  printer.setPageOrientation(chk_rotate->isChecked() ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait);
  const int w = std::clamp(edit_value(X_size, saved_w_), kSize_min, kSize_max);
  const int h = std::clamp(edit_value(Y_size, saved_h_), kSize_min, kSize_max);
  const TG2_canvas c = picture_canvas(w, h, true);
  QPainter p;
  if (!p.begin(&printer)) {
    plat::message_box("印刷を始められませんでした。", "velmor", plat::MB_OK | plat::MB_ICONSTOP);
    return;
  }
  // The scale keeps the aspect. On a device 4960 pixels wide and 7015 high at 600 dpi with the
  // left margin: avail_w is 4606, and for 400×300 the scale is min(11.5, 23.4) = 11.5.
  const double margin = kBinding_margin_mm * printer.resolution() / 25.4;
  const double left = left_margin_ ? margin : 0, top = left_margin_ ? 0 : margin;
  const double avail_w = p.device()->width() - left, avail_h = p.device()->height() - top;
  const double s = std::max(0.0, std::min(avail_w / w, avail_h / h));
  p.translate(left, top);
  p.scale(s, s);
  // The clip is set in picture units after the scale, so nothing is drawn past the picture's edge.
  p.setClipRect(QRect(0, 0, w + 1, h + 1));
  paint_G2_canvas(p, c);
  p.end();
}

void open_PREVIEW_win(Ttooling_host& host, TG2& g, TPreview_settings& settings, int mode,
                      const TPreview_tool* tool, TPreview_dialogs* dialogs, QWidget* parent) {
  // Without caller dialogs, the standard ones pick the printer. The settings are read back however
  // the window was closed.
  TPreview_dialogs standard;
  TPREVIEW_win win(host, g, mode, tool, dialogs ? *dialogs : standard, parent);
  win.load_settings(settings);
  win.exec();
  settings = win.settings();
}

void open_PREVIEW_win(Ttooling_host& host, TG2& g, Tdisp_status& disp, bool& left_margin,
                      int mode, const TPreview_tool* tool, TPreview_dialogs* dialogs,
                      QWidget* parent) {
  // The display settings and the margin flag are converted to preview settings and written back
  // after the window closes.
  TPreview_settings s = preview_settings_of(disp, left_margin);
  open_PREVIEW_win(host, g, s, mode, tool, dialogs, parent);
  store_preview_settings(s, disp);
  left_margin = s.left_margin;
}
