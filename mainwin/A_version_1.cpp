/*
 * Builds the about box: a framed panel with the application icon, product name, version label and
 * three memory read-outs, a column for link labels, and OK and home-page buttons. The constructor
 * fills the memory texts once, through about_memory_texts, from the given reader or else from the
 * platform. set_links may run more than once: it replaces the previous labels and enables the
 * home-page button only for a non-empty path. Links and the button open their targets through
 * open_address, which first checks that the target exists.
 */
#include "mainwin/A_version_1.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "mainwin/core/small_dialogs.h"
#include "mainwin/dialog_place.h"
#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"

namespace {

// Opens an address with the desktop's handler; one that is not there says so.
void open_address(const std::filesystem::path& target) {
  std::error_code ec;
  // With the error_code overload a failing check does not throw; it reads as not found and gets
  // the same box.
  if (!std::filesystem::exists(target, ec)) {
    plat::message_box(plat::native_path_to_cp932(target.native()) + " が見つかりません。", "ﾊﾞｰｼﾞｮﾝ情報",
                      plat::MB_OK | plat::MB_ICONSTOP);
    return;
  }
  plat::open_with_desktop(target);
}

}  // namespace

using plat::to_qstring;

TA_version::TA_version(QWidget* parent, const MemoryReader& read) : QDialog(parent) {
  setObjectName(u"A_version"_qs);
  setWindowTitle(to_qstring("ﾊﾞｰｼﾞｮﾝ情報"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  auto* panel = new QFrame(this);
  panel->setObjectName(u"Panel1"_qs);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* icon = new QLabel(panel);
  icon->setObjectName(u"ProgramIcon"_qs);
  // A null application icon falls back to the style's computer icon, so the label is never empty.
  const QIcon app_icon = QApplication::windowIcon().isNull()
                             ? style()->standardIcon(QStyle::SP_ComputerIcon)
                             : QApplication::windowIcon();
  icon->setPixmap(app_icon.pixmap(32, 32));
  ProductName = new QLabel(u"velmor"_qs, panel);
  ProductName->setObjectName(u"ProductName"_qs);
  QFont big = ProductName->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  ProductName->setFont(big);
  Version = new QLabel(panel);
  Version->setObjectName(u"Version"_qs);

  auto* mem = new QGridLayout;
  // Each row has its caption in column 0 and a right-aligned value in column 1 that starts as a
  // placeholder; the value label is returned for its member.
  auto add_row = [&](int row, const char* caption, const char16_t* name) {
    mem->addWidget(new QLabel(to_qstring(caption), panel), row, 0);
    auto* value = new QLabel(to_qstring("??? Kb"), panel);
    value->setObjectName(QString::fromUtf16(name));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mem->addWidget(value, row, 1);
    return value;
  };
  total_mem = add_row(0, "全物理メモリ : ", u"total_mem");
  free_mem = add_row(1, "空物理メモリ : ", u"free_mem");
  v_free_mem = add_row(2, "空仮想メモリ ：", u"v_free_mem");

  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->addWidget(ProductName);
  names->addWidget(Version);
  head->addLayout(names, 1);
  auto* panel_lay = new QVBoxLayout(panel);
  panel_lay->addLayout(head);
  panel_lay->addLayout(mem);

  OKButton = new QPushButton(u"OK"_qs, this);
  OKButton->setObjectName(u"OKButton"_qs);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  HomePageButton = new QPushButton(to_qstring("ホームページ"), this);
  HomePageButton->setObjectName(u"HomePageButton"_qs);
  HomePageButton->setAutoDefault(false);
  HomePageButton->setEnabled(false);
  connect(HomePageButton, &QPushButton::clicked, this, [this] {
    open_address(home_page_);
    // The box closes after the attempt, whether or not the target was found.
    accept();
  });
  links_panel_ = new QWidget(this);
  links_panel_->setObjectName(u"Links"_qs);
  new QVBoxLayout(links_panel_);
  links_panel_->layout()->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(HomePageButton);
  buttons->addWidget(OKButton);
  buttons->addStretch(1);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(panel);
  lay->addWidget(links_panel_);
  lay->addLayout(buttons);
  // SetFixedSize keeps the dialog at its layout's size hint, so it grows as set_links adds labels.
  lay->setSizeConstraint(QLayout::SetFixedSize);

  plat::MemoryStatus m;
  // ok tells about_memory_texts whether m was filled.
  const bool ok = read ? read(m) : plat::memory_status(m);
  const ABOUT_MEMORY_TEXTS t = about_memory_texts(ok, m);
  total_mem->setText(to_qstring(t.total));
  free_mem->setText(to_qstring(t.free));
  v_free_mem->setText(to_qstring(t.v_free));
  centre_on_screen(this);
}

void TA_version::set_links(const std::vector<Link>& links, const std::filesystem::path& home_page) {
  // Deleting the old labels first makes a second call replace the links rather than add to them.
  for (QLabel* l : link_labels) delete l;
  link_labels.clear();
  for (const Link& k : links) {
    auto* l = new QLabel(links_panel_);
    l->setObjectName(u"Link%1"_qs.arg(link_labels.size() + 1));
    l->setTextFormat(Qt::RichText);
    l->setText(u"<a href=\"#\">%1</a>"_qs.arg(to_qstring(k.caption).toHtmlEscaped()));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The lambda holds its own copy of the target, so it outlives `links`.
    const std::filesystem::path target = k.target;
    connect(l, &QLabel::linkActivated, this, [target] { open_address(target); });
    links_panel_->layout()->addWidget(l);
    link_labels.push_back(l);
  }
  home_page_ = home_page;
  HomePageButton->setEnabled(!home_page.empty());
}
