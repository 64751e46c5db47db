// The tool windows on the real main window, on a copy of the sample: the tool set-up changes a
// tool and writes the program's tool file and the companion's tool data file, the tool list
// exports its pages with the path pictures, and tabulon reads the companion's file back
// (under xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <map>
#include <set>

#include "mainwin/file_list_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "simulation/tool_codes.h"
#include "tabulon/core/tb_setup.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"
#include "tests/tabulon/fake_view.h"
#include "tooling/core/tool_library.h"
#include "tooling/cutter_set_win_1.h"
#include "tooling/tool_list_win_1.h"
#include "tooling/sub_tdh_pset_win_1.h"
#include "tooling/clip_edit_1.h"
#include "tooling/tool_cond_chk_win_1.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/user_click.h"
#include "tests/support/velmor_window.h"
#include "tests/tabulon/user_drop.h"

namespace fs = std::filesystem;

namespace {

fs::path samples() {
  return fs::absolute(testing_support::data_file("")).parent_path().parent_path().parent_path() /
         "samples";
}

using testing_support::on_modal;

// The body of a tool comment code "(VLM T1 A2B29...)": what follows its name and number.
std::string code_body(const std::string& line) {
  const std::size_t open = line.find("(VLM ");
  if (open == std::string::npos) return {};
  const std::size_t start = line.find(' ', open + 5);
  const std::size_t close = line.rfind(')');
  if (start == std::string::npos || close == std::string::npos || close <= start) return {};
  return line.substr(start + 1, close - start - 1);
}

struct ToolCodes {
  std::string N, T, H;
  bool operator==(const ToolCodes&) const = default;
};

std::ostream& operator<<(std::ostream& o, const ToolCodes& c) {
  return o << "N[" << c.N << "] T[" << c.T << "] H[" << c.H << "]";
}

// The links and pictures a page names.
std::vector<std::string> references(const QString& html) {
  std::vector<std::string> out;
  static const QRegularExpression re(u"(?:SRC|HREF)=\"(?:\\./)?([^\"]+)\""_qs,
                                     QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(html); it.hasNext();)
    out.push_back(plat::from_qstring(it.next().captured(1)));
  return out;
}

}  // namespace

// A user's round of the tool windows on the sample: the set-up shows the program's tools,
// T1 becomes a ball end mill, the companion's file is written and OK stores the tool file;
// the tool list in the order of use exports its pages with the path pictures; tabulon's
// reader gets the same tools from the companion's file.
TEST(VelmorToolWindows, TheSetUpStoresTheToolsTheListExportsThePathsAndTabulonReadsThem) {
  testing_support::TempDir prog, desk, work;
  const fs::path cwd = fs::current_path();
  plat::set_data_folder(prog.path());
  plat::set_desktop_folder(desk.path());
  for (const char* name : {"SAMPLE01.NC", "SAMPLE01.nst"})
    fs::copy_file(samples() / name, work / name);
  const std::string nst_before = testing_support::read_file(work / "SAMPLE01.nst");
  plat::ScriptedMessageBoxes boxes;
  {
    Tvelmor w;
    w.set_start_file(work / "SAMPLE01.NC");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    TSession& s = w.session();
    ASSERT_GT(s.nc().line_count, 0);
    ASSERT_NE(s.disp.SIM_CUTTING_MODE, 0);  // the automatic work: the export asks first
    QAction* setup = w.findChild<QAction*>(QStringLiteral("menu_tool_set"));
    QAction* list = w.findChild<QAction*>(QStringLiteral("menu_tool_list_1"));
    ASSERT_TRUE(setup && list);
    ASSERT_TRUE(setup->isEnabled() && list->isEnabled());

    // The set-up: T0 (before the first change), T1 and T2; T1 becomes a ball end mill, the
    // companion's file is written from the window's menu, OK stores.
    std::map<int, ToolCodes> stored;  // by T number, the kinds that are set
    bool setup_shown = false;
    on_modal(&w, [&](QWidget* d) {
      auto* win = qobject_cast<Tcutter_set_win*>(d);
      auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
      auto* kinds = d->findChild<QComboBox*>(QStringLiteral("zu_no_syurui"));
      auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
      auto* companion = d->findChild<QAction*>(QStringLiteral("menu_TB_out"));
      if (testing_support::dialog_missing(d, "tool set-up", !win || !numbers || !kinds || !ok || !companion)) return;
      setup_shown = true;
      QStringList items;
      for (int i = 0; i < numbers->count(); ++i) items << numbers->itemText(i).trimmed();
      EXPECT_EQ(items, (QStringList{u"0"_qs, u"1"_qs, u"2"_qs}));
      const TTOOL_HOLDER_tmp& m = win->magazine();
      EXPECT_EQ(m.slot[1].tool.T_category, TOOL_KIND_FLAT_EM);  // as the sample's file has it
      EXPECT_EQ(m.slot[2].tool.T_category, TOOL_KIND_DRILL);
      numbers->setCurrentIndex(1);
      emit numbers->activated(1);
      EXPECT_EQ(win->selected_slot(), 1);
      kinds->setCurrentIndex(TOOL_KIND_BALL_EM);
      emit kinds->activated(TOOL_KIND_BALL_EM);
      EXPECT_EQ(win->tool().T_category, TOOL_KIND_BALL_EM);
      companion->trigger();
      QTest::mouseClick(ok, Qt::LeftButton);
      for (int k = 0; k < m.used(); ++k) {
        TTOOL t = m.slot[k].tool;
        THOLDER h = m.slot[k].holder;
        make_TOOL_comment_lines(t, h);
        if (t.T_category != TOOL_KIND_NONE)
          stored[m.slot[k].T_number] = {code_body(t.name_line), code_body(t.tool_line),
                                        code_body(h.holder_line)};
      }
    });
    setup->trigger();
    ASSERT_TRUE(setup_shown);
    ASSERT_EQ(boxes.shown.size(), 1u);  // the companion's file, confirmed
    EXPECT_NE(boxes.shown[0].text.find("をデスクトップに保存しました"), std::string::npos)
        << boxes.shown[0].text;
    ASSERT_EQ(stored.size(), 2u);
    ASSERT_TRUE(stored.count(1) && stored.count(2));
    EXPECT_EQ(stored[1].T.substr(0, 2), "A2");

    // OK wrote the copy's tool file: T1 is read back as a ball, T2 as before.
    const std::string nst = testing_support::read_file(work / "SAMPLE01.nst");
    EXPECT_NE(nst, nst_before);
    {
      TTool_library lib = load_tool_library(work / "SAMPLE01.nst");
      ASSERT_TRUE(lib.exists && lib.readable);
      std::map<int, int> kinds;
      for (int k = 0; k < lib.m->used(); ++k)
        kinds[lib.m->slot[k].T_number] = lib.m->slot[k].tool.T_category;
      EXPECT_EQ(kinds[1], TOOL_KIND_BALL_EM);
      EXPECT_EQ(kinds[2], TOOL_KIND_DRILL);
    }
    EXPECT_EQ(testing_support::read_file(samples() / "SAMPLE01.nst"), nst_before);
    EXPECT_FALSE(fs::exists(samples() / "SAMPLE01.txt"));

    // The tool list in the order of use, exported with the path pictures. The moves are drawn
    // in one colour of their own (cyan), unlike the work, the background and the page.
    s.disp.PATH_COLORING = 1;  // by G code: rapid, linear, arcs and cycles rows 10 to 14
    for (int row = 10; row <= 14; ++row) s.disp.path[row].color = 15;
    update_disp_colors(s.disp);
    const QColor path(s.disp.path[11].rgba[0], s.disp.path[11].rgba[1], s.disp.path[11].rgba[2]);
    auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue());
    };
    EXPECT_GT(distance(path, Qt::white), 150);
    ASSERT_TRUE(s.mat->works[0].in_use);
    const TWORK_DATA& wk = s.mat->works[0];
    EXPECT_GT(distance(path, QColor(wk.color[0], wk.color[1], wk.color[2])), 150);
    EXPECT_GT(distance(path, QColor(s.disp.BACK_rgba[0], s.disp.BACK_rgba[1], s.disp.BACK_rgba[2])),
              150);

    boxes.shown.clear();
    boxes.answer(plat::IDOK);  // the works back to their start
    bool list_shown = false;
    std::vector<int> order;
    QSize path_size;
    on_modal(&w, [&](QWidget* d) {
      auto* win = dynamic_cast<TTOOL_LIST_win*>(d);
      auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
      auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
      auto* html = d->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
      if (testing_support::dialog_missing(d, "tool list", !win || !use_turn || !at_path || !html || !close)) return;
      list_shown = true;
      EXPECT_TRUE(use_turn->isEnabled());
      EXPECT_TRUE(at_path->isVisible());
      use_turn->setChecked(true);
      at_path->setChecked(true);
      EXPECT_TRUE(win->model().use_order);
      for (const TLIST_ITEMS& it : win->model().items) order.push_back(it.tool.T_number);
      plat::ScriptedInput input;  // no Escape from the real keyboard
      html->click();
      path_size = QSize(win->options().text_w + win->options().pic_w,
                        (win->options().text_w + win->options().pic_w) * 3 / 4);
      close->click();
    });
    // the main window's caption shows each use's run and comes back after the export
    const QString title_before = w.windowTitle();
    QStringList titles;
    const auto watch = QObject::connect(&w, &QWidget::windowTitleChanged,
                                        [&](const QString& t) { titles.push_back(t); });
    list->trigger();
    QObject::disconnect(watch);
    ASSERT_TRUE(list_shown);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const QString running = plat::to_qstring(" 切削中 (ESCキーで中断できます) ");
    int runs = 0;
    for (const QString& t : titles)
      if (t.startsWith(running)) ++runs;
    EXPECT_GE(runs, 2) << titles.join(u"\n"_qs).toStdString();
    EXPECT_EQ(w.windowTitle(), title_before);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "全てのワークを初期状態に戻していいですか？");
    EXPECT_EQ(boxes.shown[1].text, "HTML 出力は終了しました。");

    // Every page parses, shows the program or its tools and names only files that exist.
    const fs::path dir = desk / "SAMPLE01";
    const std::map<std::string, std::vector<std::string>> pages = {
        {"P_MENU.htm", {"SAMPLE01.NC", "P_TOP", "P_0", "P_1"}},
        {"P_TOP.htm", {}},
        {"P_0.htm", {}},
        {"P_1.htm", {}},
    };
    std::set<std::string> named;
    for (const auto& [page, words] : pages) {
      SCOPED_TRACE(page);
      ASSERT_TRUE(fs::exists(dir / page));
      const QString html = plat::to_qstring(testing_support::read_file(dir / page));
      QTextDocument doc;
      doc.setHtml(html);
      const QString text = doc.toPlainText();
      EXPECT_FALSE(text.trimmed().isEmpty());
      EXPECT_FALSE(text.contains(u"<TR"_qs, Qt::CaseInsensitive)) << text.toStdString();
      for (const std::string& word : words) EXPECT_TRUE(text.contains(plat::to_qstring(word))) << word;
      for (const std::string& f : references(html)) {
        EXPECT_TRUE(fs::exists(dir / f)) << f;
        named.insert(f);
      }
    }
    for (const char* f : {"P_CL_TOP.jpg", "P_CL_0.jpg", "P_CL_1.jpg", "P_TL_0.jpg", "P_TL_1.jpg"})
      EXPECT_TRUE(named.count(f)) << f;
    const QString index = plat::to_qstring(testing_support::read_file(dir / "index.htm"));
    EXPECT_EQ(references(index), (std::vector<std::string>{"P_MENU.htm", "P_TOP.htm"}));
    // Every line of every page ends with CR LF, the lines of the cards' texts too.
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".htm") continue;
      const std::string bytes = testing_support::read_file(e.path());
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool lone_lf = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        const bool lone_cr = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        if (lone_lf || lone_cr) {
          ADD_FAILURE() << e.path().filename() << ": a line ends without CR LF at byte " << i;
          break;
        }
      }
    }

    // The whole program's picture shows the path in its colour.
    QImage top;
    ASSERT_TRUE(top.load(plat::path_to_qstring(dir / "P_CL_TOP.jpg"), "JPEG"));
    EXPECT_EQ(top.size(), path_size);
    if (const char* dump = std::getenv("TOOL_WINDOWS_DUMP")) top.save(QString::fromLocal8Bit(dump));
    // The lines are thin: the picture's compression keeps their hue, not their full colour.
    int near = 0;
    for (int y = 0; y < top.height(); ++y)
      for (int x = 0; x < top.width(); ++x) {
        const QColor px = top.pixelColor(x, y);
        const int dh = std::abs(px.hsvHue() - path.hsvHue());
        if (px.hsvHue() >= 0 && std::min(dh, 360 - dh) <= 20 && px.hsvSaturation() > 100 &&
            px.value() > 80)
          ++near;
      }
    EXPECT_GE(near, 100) << "path " << path.red() << "," << path.green() << "," << path.blue();

    // tabulon's reader takes the same tools from the companion's file.
    FakeView view;
    TVLM_tool_list tools;
    ASSERT_TRUE(tools.get_VLM_tool_data(plat::utf8_to_cp932((desk / "SAMPLE01.txt").string()), view));
    std::map<int, ToolCodes> read;
    for (const TVLM_TOOL& t : tools.tools()) read[t.number] = {t.N, t.T, t.H};
    EXPECT_EQ(read, stored);
    w.close();
  }
  fs::current_path(cwd);
}

// The export's question about the works, during the busy export, is a real box answered
// through its window: Cancel writes nothing, OK writes the pages into the folder named after
// the program, whose name has characters with a "\\" as their second byte, or one that
// Shift-JIS cannot hold. The companion's tool data file is named after the program too.
TEST(VelmorToolWindows, TheExportsQuestionTakesItsAnswerAndThePagesGoIntoTheProgramsFolder) {
  using testing_support::BoxAnswer;
  const fs::path cwd = fs::current_path();
  for (const fs::path& stem : {fs::path(u8"ソース"), fs::path(u8"caf\u00E9")}) {
    SCOPED_TRACE(stem.string());
    testing_support::TempDir prog, desk, work;
    plat::set_data_folder(prog.path());
    plat::set_desktop_folder(desk.path());
    const fs::path nc = work.path() / (stem.native() + ".NC");
    fs::copy_file(samples() / "SAMPLE01.NC", nc);
    Tvelmor w;
    w.set_start_file(nc);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TSession& s = w.session();
    ASSERT_GT(s.nc().line_count, 0);
    ASSERT_NE(s.disp.SIM_CUTTING_MODE, 0);
    // The companion's tool data file from the set-up window: named after the program, in
    // the file system's own spelling, and the box shows the name.
    QAction* setup = w.findChild<QAction*>(QStringLiteral("menu_tool_set"));
    ASSERT_TRUE(setup && setup->isEnabled());
    {
      testing_support::RealBoxes boxes;
      boxes.answer(BoxAnswer::click(QMessageBox::Ok));
      bool setup_shown = false;
      on_modal(&w, [&](QWidget* d) {
        auto* companion = d->findChild<QAction*>(QStringLiteral("menu_TB_out"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
        if (testing_support::dialog_missing(d, "tool set-up", !qobject_cast<Tcutter_set_win*>(d) || !companion || !ok)) return;
        setup_shown = true;
        companion->trigger();
        if (!QTest::qWaitForWindowExposed(d)) return;
        QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          ok->mapTo(d, ok->rect().center()));
      });
      setup->trigger();
      ASSERT_TRUE(setup_shown);
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_TRUE(boxes.all_answered());
      const fs::path txt = desk.path() / (stem.native() + ".txt");
      EXPECT_TRUE(fs::exists(txt));
      EXPECT_EQ(boxes.shown[0].text, "TABULON 用工具データファイル '" +
                                         plat::utf8_to_cp932(txt.string()) +
                                         "' をデスクトップに保存しました");
      fs::remove(txt);
    }

    QAction* list = w.findChild<QAction*>(QStringLiteral("menu_tool_list_1"));
    ASSERT_TRUE(list && list->isEnabled());
    struct Case {
      const char* what;
      BoxAnswer answer;
      bool written;
    };
    const Case cases[] = {{"Cancel", BoxAnswer::click(QMessageBox::Cancel), false},
                          {"OK", BoxAnswer::click(QMessageBox::Ok), true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      testing_support::RealBoxes boxes;
      boxes.answer(c.answer);
      boxes.answer(BoxAnswer::enter());  // the end of the export
      bool list_shown = false;
      on_modal(&w, [&](QWidget* d) {
        auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
        auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
        auto* html = d->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
        auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
        if (testing_support::dialog_missing(d, "tool list", !dynamic_cast<TTOOL_LIST_win*>(d) || !use_turn || !at_path || !html || !close)) return;
        list_shown = true;
        use_turn->setChecked(true);
        at_path->setChecked(true);
        if (!QTest::qWaitForWindowExposed(d)) return;
        QWindow* win = d->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, html->mapTo(d, html->rect().center()));
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, close->mapTo(d, close->rect().center()));
      });
      list->trigger();
      ASSERT_TRUE(list_shown);
      ASSERT_GE(boxes.shown.size(), 1u);
      EXPECT_TRUE(boxes.shown[0].busy);
      EXPECT_TRUE(boxes.all_answered());
      EXPECT_EQ(boxes.shown[0].text, "全てのワークを初期状態に戻していいですか？");
      const fs::path dir = desk.path() / stem;
      EXPECT_EQ(fs::exists(dir / "index.htm"), c.written);
      if (c.written) {
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "HTML 出力は終了しました。");
        EXPECT_TRUE(fs::exists(dir / "P_CL_TOP.jpg"));
      } else {
        EXPECT_EQ(boxes.shown.size(), 1u);
      }
      // Nothing else on the desktop: no folder of a part of the name.
      for (const auto& e : fs::directory_iterator(desk.path()))
        EXPECT_EQ(e.path().filename(), stem) << e.path();
      EXPECT_FALSE(plat::busy());
    }
    w.close();
    fs::current_path(cwd);  // out of the folders before they go
  }
}

using testing_support::on_modal_of;

namespace {

// Runs `f` on the next pop-up menu once it is shown (its exec() is running then).
void on_popup(QObject* owner, std::function<void(QMenu*)> f) {
  auto* t = new QTimer(owner);
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, f] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    t->stop();
    t->deleteLater();
    f(menu);
  });
  t->start();
}

}  // namespace

// The per-tool cut-out from the tool list's pop-up on the real main window: the code dialog
// previews the new comment line with the use's codes and the tool's name, shows only the
// codes the use has, and the cut-out is written with the typed T.
TEST(VelmorToolWindows, TheCutOutDialogPreviewsTheCommentLineAndShowsOnlyTheUsesCodes) {
  testing_support::TempDir prog, desk, work;
  const fs::path cwd = fs::current_path();
  plat::set_data_folder(prog.path());
  plat::set_desktop_folder(desk.path());
  // T1 without a D code, T2 with D02; their names from the sample's tool file.
  testing_support::write_file(work / "PROG.NC",
                              "%\r\nO1000\r\n(VLM ORIGN X0Y0Z100.)\r\nG90G80G40G49G17\r\n"
                              "T1M06\r\nG90G54G00X0.Y0.S1000M03\r\nG43Z50.H01\r\nG01Z-1.F100\r\n"
                              "X10.\r\nG00Z50.\r\nT2M06\r\nG90G00X0.Y0.S1000M03\r\nG43Z50.H02\r\n"
                              "G01Z-1.F100\r\nG41X10.D02\r\nG40X0.\r\nG00Z50.\r\nM30\r\n%\r\n");
  fs::copy_file(samples() / "SAMPLE01.nst", work / "PROG.nst");
  {
    Tvelmor w;
    w.set_start_file(work / "PROG.NC");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    QAction* list = w.findChild<QAction*>(QStringLiteral("menu_tool_list_1"));
    ASSERT_TRUE(list && list->isEnabled());
    struct Seen {
      bool dialog = false;
      bool no_name = false;
      QString comment, named;  // as shown, and after "工具名出力無し" is cleared
      std::string name;
      bool d_shown = false, h_shown = false, t_shown = false;
      QString label_d, label_h, edit_t;
    };
    std::vector<Seen> seen;
    bool list_shown = false;
    on_modal(&w, [&](QWidget* d) {
      auto* win = dynamic_cast<TTOOL_LIST_win*>(d);
      auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
      auto* area = d->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollBox1"));
      if (testing_support::dialog_missing(d, "tool list", !win || !use_turn || !close || !area)) return;
      list_shown = true;
      if (!use_turn->isChecked()) QTest::mouseClick(use_turn, Qt::LeftButton);
      if (!win->model().use_order || win->model().items.size() != 2u) {
        ADD_FAILURE() << "not the two tool uses in the order of use";
        QTest::mouseClick(close, Qt::LeftButton);
        return;
      }
      seen.resize(2);
      for (std::size_t i = 0; i < 2; ++i) {
        const TLIST_ITEMS& it = win->model().items[i];
        seen[i].name = it.tool.name;
        on_modal_of<TSUB_TDH_PSET_win>(&w, [&seen, i](TSUB_TDH_PSET_win* dlg) {
          Seen& s = seen[i];
          s.dialog = true;
          s.comment = dlg->Label_COMMENT->text();
          s.no_name = dlg->chk_No_Name->isChecked();
          if (s.no_name) QTest::mouseClick(dlg->chk_No_Name, Qt::LeftButton);
          s.named = dlg->Label_COMMENT->text();
          s.t_shown = dlg->Edit_T->isVisible() && dlg->Label_T->isVisible();
          s.d_shown = dlg->Edit_D->isVisible() || dlg->Label_D->isVisible();
          s.h_shown = dlg->Edit_H->isVisible() && dlg->Label_H->isVisible();
          s.label_d = dlg->Label_D->text();
          s.label_h = dlg->Label_H->text();
          s.edit_t = dlg->Edit_T->text();
          if (const char* dump = std::getenv("TDH_DIALOG_DUMP"); dump && i == 0)
            dlg->grab().save(QString::fromLocal8Bit(dump));
          dlg->Edit_T->setFocus();
          dlg->Edit_T->selectAll();
          QTest::keyClicks(dlg->Edit_T, QStringLiteral("7"));
          QTest::mouseClick(dlg->btn_OK, Qt::LeftButton);
        });
        // The pop-up at the card, its item "加工 Ｇ コード列を出力する" clicked.
        on_popup(win, [](QMenu* menu) {
          for (QAction* a : menu->actions())
            if (a->objectName() == QStringLiteral("N3"))
              QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        const int y = (it.top + it.bottom) / 2 - area->verticalScrollBar()->value();
        QTest::mouseClick(area->viewport(), Qt::RightButton, {}, QPoint(20, y));
      }
      QTest::mouseClick(close, Qt::LeftButton);
    });
    list->trigger();
    ASSERT_TRUE(list_shown);
    ASSERT_EQ(seen.size(), 2u);
    const std::string prefix[2] = {"(  1 : T01     H01 ", "(  2 : T02 D02 H02 "};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const Seen& s = seen[static_cast<std::size_t>(i)];
      EXPECT_TRUE(s.dialog);
      EXPECT_FALSE(s.name.empty());
      EXPECT_EQ(s.comment, plat::to_qstring(prefix[i] + (s.no_name ? ")" : ": \"" + s.name + "\")")));
      EXPECT_EQ(s.named, plat::to_qstring(prefix[i] + ": \"" + s.name + "\")"));
      EXPECT_TRUE(s.t_shown);
      EXPECT_TRUE(s.h_shown);
    }
    EXPECT_FALSE(seen[0].d_shown);  // T1 has no D code: its row is hidden
    EXPECT_TRUE(seen[1].d_shown);
    EXPECT_EQ(seen[1].label_d, u"D02"_qs);
    EXPECT_EQ(seen[0].label_h, u"H01"_qs);
    EXPECT_EQ(seen[0].edit_t, u"01"_qs);
    // The last cut-out is in the output window, with the new T.
    TClip_Edit* out = nullptr;
    for (QWidget* tw : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TClip_Edit*>(tw)) out = c;
    ASSERT_NE(out, nullptr);
    const std::string text = plat::from_qstring(out->re1->toPlainText());
    EXPECT_NE(text.find("( START ) T07 "), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("(  2 : T02 D02 H02  → T07"), std::string::npos) << text.substr(0, 300);
    // Saved beside the program from the output window's pop-up: its tool file holds the
    // tool under the number the copy calls, so the copy opens with its cutter.
    testing_support::RealBoxes boxes;
    on_popup(out, [out](QMenu* menu) {
      const QPoint at = menu->actionGeometry(out->N8).center();
      QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
    });
    testing_support::click_widget(out->re1->viewport(), Qt::RightButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "保存しました");
    const std::string nst = testing_support::read_file(work / "PROG-01.nst");
    EXPECT_EQ(nst.find("(VLM T1 "), std::string::npos) << nst;
    EXPECT_EQ(nst.find("(VLM T2 "), std::string::npos) << nst;
    EXPECT_EQ(nst.rfind("(VLM N7 ", 0), 0u) << nst;
    EXPECT_NE(nst.find("\r\n(VLM T7 A8"), std::string::npos) << nst;  // the drill
    EXPECT_NE(nst.find("\r\n(VLM H7 "), std::string::npos) << nst;
    // Another program opened since, by a drop on the window, with its start point elsewhere:
    // the text is still saved beside the program it was cut from, with that program's start
    // point and the cut-out's tool, not as a copy of the other program.
    testing_support::TempDir other;
    testing_support::write_file(other / "OTHER.NC",
                                "%\r\n(VLM ORIGN X50.Y50.Z100.)\r\nT3M06\r\nG00X1.\r\nM30\r\n%\r\n");
    ASSERT_EQ(testing_support::user_drop(w, QPoint(w.width() - 30, 10), {other / "OTHER.NC"}),
              Qt::CopyAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.session().nc().file_name == "OTHER.NC"; }));
    on_popup(out, [out](QMenu* menu) {
      const QPoint at = menu->actionGeometry(out->N8).center();
      QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
    });
    testing_support::click_widget(out->re1->viewport(), Qt::RightButton);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(fs::exists(other / "OTHER-01.NC"));
    const std::string again = testing_support::read_file(work / "PROG-02.NC");
    EXPECT_EQ(again.rfind("%\r\n(VLM ORIGN X0Y0Z100.)\r\n(****************)\r\n", 0), 0u)
        << again.substr(0, 120);
    EXPECT_EQ(testing_support::read_file(work / "PROG-02.nst"), nst);
    w.close();
  }
  fs::current_path(cwd);
}

namespace {

using testing_support::click_widget;

// A dialog closed by the user's `act` (a click on its button, a key): one that stays open
// fails the test and is closed, so that the test goes on.
void closing(QWidget* dialog, const std::function<void()>& act) {
  act();
  if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 3000)) {
    ADD_FAILURE() << "still open: " << dialog->metaObject()->className();
    dialog->close();
  }
}
void click_to_close(QWidget* button) {
  QWidget* dialog = button->window();
  closing(dialog, [button] { click_widget(button); });
}

// The right button on card `item` of the tool list, then the pop-up's item `name`.
void card_popup_item(TTOOL_LIST_win* win, int item, const char* name) {
  auto* area = win->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollBox1"));
  const TLIST_ITEMS& it = win->model().items[static_cast<std::size_t>(item)];
  const QString wanted = QString::fromLatin1(name);
  on_popup(win, [wanted](QMenu* menu) {
    if (!menu->windowHandle() || !QTest::qWaitForWindowExposed(menu->windowHandle())) return;
    for (QAction* a : menu->actions())
      if (a->objectName() == wanted) {
        const QPoint at = menu->actionGeometry(a).center();
        QTest::mouseMove(menu->windowHandle(), at);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
      }
  });
  const int y = (it.top + it.bottom) / 2 - area->verticalScrollBar()->value();
  // the release comes while the pop-up is open, as a user's does
  QWidget* top = area->window();
  testing_support::click_releasing_during_work(top->windowHandle(), Qt::RightButton,
                                               area->viewport()->mapTo(top, QPoint(20, y)));
}

// The main window open on a copy of the sample and its tool file, over temporary program,
// desktop and work folders.
struct OnTheSample {
  testing_support::TempDir prog, desk, work;
  fs::path cwd = fs::current_path();
  std::unique_ptr<Tvelmor> w;
  OnTheSample() {
    plat::set_data_folder(prog.path());
    plat::set_desktop_folder(desk.path());
    for (const char* name : {"SAMPLE01.NC", "SAMPLE01.nst"})
      fs::copy_file(samples() / name, work / name);
    w = std::make_unique<Tvelmor>();
    w->set_start_file(work / "SAMPLE01.NC");
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  ~OnTheSample() {
    w->close();
    w.reset();
    fs::current_path(cwd);
  }
  QAction* action(const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }
};

TClip_Edit* output_window() {
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TClip_Edit*>(tw)) return c;
  return nullptr;
}

}  // namespace

// On the sample, each tool use's D and H codes are the same on its card, in the cut-out's
// code dialog and in the tool-check program: T2 sets no D of its own and keeps T1's D01, so
// its check circles with D01. The output window's caption names the text it shows, also
// after the text before was saved.
TEST(VelmorToolWindows, TheCardTheCodeDialogAndTheToolCheckGiveEachUseTheSameCodes) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  QAction* list = w.findChild<QAction*>(QStringLiteral("menu_tool_list_1"));
  ASSERT_TRUE(list && list->isEnabled());
  struct Use {
    std::string title;       // the card's
    QString dialog_d;        // the code dialog's D ("" when its row is hidden)
    std::string check;       // the tool-check program
    std::string check_caption;  // the output window's
  };
  std::vector<Use> uses;
  on_modal(&w, [&](QWidget* d) {
    auto* win = dynamic_cast<TTOOL_LIST_win*>(d);
    auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
    auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
    if (testing_support::dialog_missing(d, "tool list", !win || !use_turn || !close || !QTest::qWaitForWindowExposed(d))) return;
    if (!use_turn->isChecked()) click_widget(use_turn);
    for (std::size_t i = 0; i < win->model().items.size(); ++i) {
      Use u;
      u.title = win->model().items[i].title;
      on_modal_of<TSUB_TDH_PSET_win>(&w, [&u](TSUB_TDH_PSET_win* dlg) {
        if (dlg->Label_D->isVisible()) u.dialog_d = dlg->Label_D->text();
        click_to_close(dlg->Button1);
      });
      card_popup_item(win, static_cast<int>(i), "N3");
      if (TClip_Edit* out = output_window()) {  // the text shown before is saved
        testing_support::RealBoxes saved;  // "保存しました"
        out->save(CLIP_SAVE_PLACE::desktop, false);
        EXPECT_EQ(saved.shown.size(), 1u);
      }
      on_modal_of<TTOOL_COND_CHK_win>(&w, [](TTOOL_COND_CHK_win* dlg) { click_to_close(dlg->Button1); });
      card_popup_item(win, static_cast<int>(i), "N4");
      if (TClip_Edit* out = output_window()) {
        u.check = plat::from_qstring(out->re1->toPlainText());
        u.check_caption = plat::from_qstring(out->windowTitle());
      }
      uses.push_back(u);
    }
    click_to_close(close);
  });
  list->trigger();
  ASSERT_EQ(uses.size(), 2u);
  struct Want {
    const char* card_codes;  // after "(%2d) T%.2d "
    const char* dialog_d;
    const char* check_title;
    const char* check_circle;  // the diameter check's first line
  };
  const Want want[] = {
      {"D01H01", "D01", "M00 (  1 : T01 D01 H01 ", "/G90G01G41 X-40. J1 D01F200"},
      {"D01H02", "D01", "M00 (  2 : T02 D01 H02 ", "/G90G01G41 X-45. J1 D01F200"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(uses[i].title.find(want[i].card_codes), std::string::npos) << uses[i].title;
    EXPECT_EQ(uses[i].dialog_d, plat::to_qstring(want[i].dialog_d));
    EXPECT_NE(uses[i].check.find(want[i].check_title), std::string::npos);
    EXPECT_NE(uses[i].check.find(want[i].check_circle), std::string::npos);
    EXPECT_EQ(uses[i].check_caption, "工具チェックＮＣデータ");
  }
}

namespace {

// The menu of a window's menu bar that holds `item`.
QMenu* menu_holding(QMenuBar* bar, QAction* item) {
  for (QMenu* m : bar->findChildren<QMenu*>())
    if (m->actions().contains(item)) return m;
  return nullptr;
}

}  // namespace

// The binding margin is the main window's one value: chosen in the print preview, it is what
// the tool set-up's tool list shows, and the set-up closed with "設定中止" leaves it as chosen,
// so the preview opened again shows it too. Each round chooses the other margin.
TEST(VelmorToolWindows, TheBindingMarginChosenInThePreviewOutlivesTheToolSetUp) {
  using testing_support::BoxAnswer;
  OnTheSample on;
  Tvelmor& w = *on.w;
  TSession& s = w.session();
  QAction* preview = w.findChild<QAction*>(QStringLiteral("orBMP1"));
  QAction* setup = w.findChild<QAction*>(QStringLiteral("menu_tool_set"));
  ASSERT_TRUE(preview && setup);
  // In the preview: the margin item `choose` (none: only looked at), and what is checked.
  auto in_preview = [&](const char* choose) {
    std::string checked;
    on_modal(&w, [&](QWidget* d) {
      auto* bar = d->findChild<QMenuBar*>();
      auto* upper = d->findChild<QAction*>(QStringLiteral("chk_upper"));
      auto* left = d->findChild<QAction*>(QStringLiteral("chk_left"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("close_btn"));
      if (testing_support::dialog_missing(d, "print preview", !bar || !upper || !left || !close || !QTest::qWaitForWindowExposed(d))) return;
      if (choose) {
        QAction* item = d->findChild<QAction*>(QString::fromLatin1(choose));
        EXPECT_TRUE(testing_support::click_menu_item(bar, menu_holding(bar, item), item));
      }
      checked = upper->isChecked() ? "chk_upper" : left->isChecked() ? "chk_left" : "";
      click_to_close(close);
    });
    preview->trigger();
    return checked;
  };
  for (const char* margin : {"chk_left", "chk_upper"}) {
    SCOPED_TRACE(margin);
    const std::uint8_t want = std::string(margin) == "chk_left" ? 1 : 0;
    EXPECT_EQ(in_preview(margin), margin);
    ASSERT_EQ(s.disp.T_SET_LEFT_SPACE, want);
    // The set-up's tool list shows the margin; the set-up is left without saving.
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));
    std::string listed;
    on_modal(&w, [&](QWidget* d) {
      auto* list_btn = d->findChild<QPushButton*>(QStringLiteral("LIST_btn"));
      auto* cancel = d->findChild<QPushButton*>(QStringLiteral("Button1"));
      if (!qobject_cast<Tcutter_set_win*>(d) || !list_btn || !cancel ||
          !QTest::qWaitForWindowExposed(d)) {
        ADD_FAILURE() << "not the tool set-up";
        d->close();
        return;
      }
      on_modal_of<TTOOL_LIST_win>(&w, [&](TTOOL_LIST_win* list) {
        auto* upper = list->findChild<QCheckBox*>(QStringLiteral("chk_upper"));
        auto* left = list->findChild<QCheckBox*>(QStringLiteral("chk_left"));
        if (upper && left)
          listed = upper->isChecked() ? "chk_upper" : left->isChecked() ? "chk_left" : "";
        click_to_close(list->findChild<QPushButton*>(QStringLiteral("settei_btn")));
      });
      click_widget(list_btn);
      click_to_close(cancel);
    });
    setup->trigger();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.all_answered());
    EXPECT_EQ(listed, margin);
    EXPECT_EQ(s.disp.T_SET_LEFT_SPACE, want);
    EXPECT_EQ(in_preview(nullptr), margin);
  }
}

// The program's tool list keeps its own "工具の使用順にリストする" and
// "カッターパス・ワーク印刷有り" after a tool is picked in the set-up from a kind library or from
// another magazine (the pick cancelled) and the set-up is saved: the picker's list cannot use
// them, and does not change them.
TEST(VelmorToolWindows, PickingAToolLeavesTheProgramListsOrderAndPathChoices) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  TSession& s = w.session();
  const fs::path config = on.prog.path() / "confignc";
  fs::create_directories(config);
  fs::copy_file(samples() / "SAMPLE01.nst", config / "TOOL_FLAT_EM.nts");
  fs::copy_file(samples() / "SAMPLE01.nst", on.work / "OTHER.nst");
  QAction* list = on.action("menu_tool_list_1");
  QAction* setup = on.action("menu_tool_set");
  ASSERT_TRUE(list && setup);
  // The program's list: both switched on, or only looked at; what is checked.
  auto program_list = [&](bool switch_on) {
    std::pair<bool, bool> checked;
    on_modal(&w, [&](QWidget* d) {
      auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
      auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
      if (testing_support::dialog_missing(d, "tool list", !use_turn || !at_path || !close || !QTest::qWaitForWindowExposed(d))) return;
      if (switch_on)
        for (QCheckBox* c : {use_turn, at_path})
          if (!c->isChecked()) click_widget(c);
      checked = {use_turn->isChecked(), at_path->isChecked()};
      click_to_close(close);
    });
    list->trigger();
    return checked;
  };
  struct Case {
    const char* button;
    bool chooses_file;  // the magazine file is chosen first
  };
  for (const Case& c : {Case{"select_btn", false}, Case{"select_from_magazin_btn", true}}) {
    SCOPED_TRACE(c.button);
    ASSERT_EQ(program_list(true), std::make_pair(true, true));
    bool picker_shown = false;
    // The picker's list closed with Escape.
    auto cancel_picker = [&] {
      on_modal_of<TTOOL_LIST_win>(&w, [&](TTOOL_LIST_win* picker) {
        picker_shown = QTest::qWaitForWindowExposed(picker);
        closing(picker, [picker] { QTest::keyClick(picker->windowHandle(), Qt::Key_Escape); });
      });
    };
    on_modal(&w, [&](QWidget* d) {
      auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
      auto* pick = d->findChild<QPushButton*>(QString::fromLatin1(c.button));
      auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
      if (!qobject_cast<Tcutter_set_win*>(d) || !numbers || !pick || !ok ||
          !QTest::qWaitForWindowExposed(d)) {
        ADD_FAILURE() << "not the tool set-up";
        d->close();
        return;
      }
      numbers->setCurrentIndex(1);  // T1, a flat end mill
      emit numbers->activated(1);
      if (c.chooses_file)
        on_modal(&w, [&](QWidget* chooser) {
          auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("ed_file"));
          auto* open = chooser->findChild<QPushButton*>(QStringLiteral("open_btn"));
          if (!name || !open || !QTest::qWaitForWindowExposed(chooser)) {
            ADD_FAILURE() << "not the file chooser";
            chooser->close();
            return;
          }
          name->setText(plat::path_to_qstring(on.work / "OTHER.nst"));
          cancel_picker();
          click_to_close(open);
        });
      else
        cancel_picker();
      click_widget(pick);
      click_to_close(ok);
    });
    setup->trigger();
    EXPECT_TRUE(picker_shown);
    EXPECT_EQ(s.disp.T_SET_CHK_USE_TURN, 1);
    EXPECT_EQ(s.disp.T_SET_PRN_PATH, 1);
    EXPECT_EQ(program_list(false), std::make_pair(true, true));
  }
}

// The print preview of the 3D view: the picture between the title and the footer is on the
// view's background, or on white once "背景を白にする" is ticked.
TEST(VelmorToolWindows, ThePreviewsWhiteBackgroundTakesInThe3DPicture) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  const TSession& s = w.session();
  const QColor back(s.disp.BACK_rgba[0], s.disp.BACK_rgba[1], s.disp.BACK_rgba[2]);
  ASSERT_NE(back, QColor(Qt::white));
  QAction* preview = on.action("orBMP1");
  ASSERT_TRUE(preview);
  struct Case {
    bool white;
    QColor ground;  // what most of the picture shows
  };
  for (const Case& c : {Case{false, back}, Case{true, QColor(Qt::white)}}) {
    SCOPED_TRACE(c.white);
    QImage picture;
    on_modal(&w, [&](QWidget* d) {
      auto* chk_white = d->findChild<QCheckBox*>(QStringLiteral("chk_white"));
      auto* panel = d->findChild<QWidget*>(QStringLiteral("p_pnl"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("close_btn"));
      if (testing_support::dialog_missing(d, "print preview", !chk_white || !panel || !close || !QTest::qWaitForWindowExposed(d))) return;
      if (chk_white->isChecked() != c.white) click_widget(chk_white);
      picture = panel->grab().toImage();
      if (const char* dump = std::getenv("PREVIEW_DUMP"))
        picture.save(QString::fromLocal8Bit(dump) + (c.white ? u"-white.png"_qs : u"-view.png"_qs));
      click_to_close(close);
    });
    preview->trigger();
    ASSERT_FALSE(picture.isNull());
    // the band of the 3D picture, clear of the title, the footer and the frame
    const int band = picture.height() / 5;
    int ground = 0, all = 0;
    for (int y = band; y < picture.height() - band; y += 2)
      for (int x = 4; x < picture.width() - 4; x += 2, ++all) {
        const QColor px = picture.pixelColor(x, y);
        if (std::abs(px.red() - c.ground.red()) + std::abs(px.green() - c.ground.green()) +
                std::abs(px.blue() - c.ground.blue()) <= 12)
          ++ground;
      }
    EXPECT_GT(ground, all * 3 / 4) << ground << " of " << all;
  }
}

// A new diameter for T1 saved in the tool set-up ("保存して終了") is cut with at once: the main
// window's caption gives the totals of the program run with it, as the program opened again
// with its saved tool file gives them.
TEST(VelmorToolWindows, ANewToolDiameterSavedInTheSetUpGivesTheCaptionsTotalsAtOnce) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  const std::string before = w.windowTitle().toStdString();
  QAction* setup = on.action("menu_tool_set");
  ASSERT_TRUE(setup);
  bool setup_shown = false;
  on_modal(&w, [&](QWidget* d) {
    auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
    auto* diam = d->findChild<QLineEdit*>(QStringLiteral("ed_diam"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
    if (testing_support::dialog_missing(d, "tool set-up", !numbers || !diam || !ok || !QTest::qWaitForWindowExposed(d))) return;
    setup_shown = true;
    numbers->setCurrentIndex(1);  // T1, the end mill that cuts with compensation
    emit numbers->activated(1);
    click_widget(diam);
    QWindow* win = d->windowHandle();
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    for (Qt::Key k : {Qt::Key_2, Qt::Key_0}) QTest::keyClick(win, k);
    QTest::keyClick(win, Qt::Key_Tab);
    click_to_close(ok);
  });
  setup->trigger();
  ASSERT_TRUE(setup_shown);
  const std::string saved = w.windowTitle().toStdString();
  EXPECT_NE(saved, before);
  // The program opened again reads the saved tool file.
  w.close();
  on.w = std::make_unique<Tvelmor>();
  on.w->set_start_file(on.work / "SAMPLE01.NC");
  on.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(on.w.get()));
  EXPECT_EQ(saved, on.w->windowTitle().toStdString());
}

// "保存して終了" whose tool file cannot be written (a folder stands where it goes, as a full
// disk or a write-protected folder would refuse it) says so instead of closing as if saved.
TEST(VelmorToolWindows, AToolFileTheSetUpCannotSaveIsSaid) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  fs::remove(on.work / "SAMPLE01.nst");
  fs::create_directories(on.work / "SAMPLE01.nst" / "in");
  testing_support::RealBoxes boxes;
  boxes.answer(testing_support::BoxAnswer::click(QMessageBox::Ok));
  bool setup_shown = false;
  on_modal(&w, [&](QWidget* d) {
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
    if (testing_support::dialog_missing(d, "tool set-up", !ok || !QTest::qWaitForWindowExposed(d))) return;
    setup_shown = true;
    click_to_close(ok);
  });
  on.action("menu_tool_set")->trigger();
  ASSERT_TRUE(setup_shown);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("工具ファイルを保存できませんでした"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_TRUE(fs::is_directory(on.work / "SAMPLE01.nst" / "in"));
}

// The whole program's path picture of the HTML export is the same at every export: the works
// the first export left cut by its last tool are back at their start for it, as the export's
// question says they will be.
TEST(VelmorToolWindows, EveryHtmlExportShowsTheWholeProgramOnTheWorksAtTheirStart) {
  using testing_support::BoxAnswer;
  OnTheSample on;
  Tvelmor& w = *on.w;
  ASSERT_NE(w.session().disp.SIM_CUTTING_MODE, 0);
  QAction* list = on.action("menu_tool_list_1");
  ASSERT_TRUE(list);
  std::vector<QImage> tops;
  int stamp_band = 0;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the works back to their start
    boxes.answer(BoxAnswer::enter());                 // the end of the export
    on_modal(&w, [&](QWidget* d) {
      auto* win = dynamic_cast<TTOOL_LIST_win*>(d);
      auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
      auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
      auto* html = d->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
      auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
      if (testing_support::dialog_missing(d, "tool list", !win || !use_turn || !at_path || !html || !close || !QTest::qWaitForWindowExposed(d))) return;
      for (QCheckBox* c : {use_turn, at_path})
        if (!c->isChecked()) click_widget(c);
      stamp_band = win->options().font_h + 12;
      click_widget(html);
      click_to_close(close);
    });
    list->trigger();
    EXPECT_EQ(boxes.shown.size(), 2u);
    QImage top;
    ASSERT_TRUE(top.load(plat::path_to_qstring(on.desk / "SAMPLE01" / "P_CL_TOP.jpg"), "JPEG"));
    tops.push_back(top);
  }
  ASSERT_EQ(tops[0].size(), tops[1].size());
  // Above the stamp, whose minute may differ: pixels that differ beyond the compression's noise.
  int differ = 0;
  for (int y = 0; y < tops[0].height() - stamp_band; ++y)
    for (int x = 0; x < tops[0].width(); ++x) {
      const QColor a = tops[0].pixelColor(x, y), b = tops[1].pixelColor(x, y);
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
              std::abs(a.blue() - b.blue()) > 60)
        ++differ;
    }
  EXPECT_LT(differ, 50);
}

namespace {
// A program whose first tool use runs long enough to be stopped while its path picture is
// made, and a short second use; with works.
void write_long_use_program(const fs::path& dir) {
  std::string text = "%\r\nO1000\r\nG90G80G40G49G17\r\nT1M06\r\nG90G54G00X0.Y0.S1000M03\r\n"
                     "G43Z50.H01\r\nG01Z-1.F500\r\n";
  for (int i = 0; i < 20000; ++i) text += i % 2 ? "X0.\r\n" : "X40.\r\n";
  text += "G00Z50.\r\nT2M06\r\nG90G00X0.Y0.S1000M03\r\nG43Z50.H02\r\nG01Z-1.F100\r\nX10.\r\n"
          "G00Z50.\r\nM30\r\n%\r\n";
  testing_support::write_file(dir / "LONG.NC", text);
  fs::copy_file(samples() / "SAMPLE01.nst", dir / "LONG.nst");
}

// Opens the tool list on `w`, starts its HTML export with path pictures and closes the list
// after it. Once the run of a use shows in the caption, `user` acts on the list's window (the
// window the user works in) whichever window has the keyboard focus at that moment: after the
// question's box closes, the window system hands the focus back when it gets to it, which may
// be after the run. False when no run showed.
bool export_with_path_pictures(Tvelmor& w, const std::function<void(QWidget* list)>& user) {
  QAction* list = w.findChild<QAction*>(QStringLiteral("menu_tool_list_1"));
  EXPECT_TRUE(list);
  if (!list) return false;
  const QString running = plat::to_qstring(" 切削中 (ESCキーで中断できます) ");
  QPointer<QWidget> tool_list;
  bool acted = false;
  const auto watch = QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) {
    if (acted || !t.startsWith(running) || !tool_list || !tool_list->windowHandle()) return;
    acted = true;
    user(tool_list);
  });
  on_modal(&w, [&](QWidget* d) {
    auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
    auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
    auto* html = d->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
    auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
    if (testing_support::dialog_missing(d, "tool list", !use_turn || !at_path || !html || !close || !QTest::qWaitForWindowExposed(d))) return;
    for (QCheckBox* c : {use_turn, at_path})
      if (!c->isChecked()) click_widget(c);
    tool_list = d;
    click_widget(html);
    QTest::qWait(300);  // where input held during the export would come to the list
    click_to_close(close);
  });
  list->trigger();
  QObject::disconnect(watch);
  return acted;
}
}  // namespace

// A click on the tool list while a tool use's path picture of the HTML export runs stops the
// cutting run ("中断しました"). That click was the stop only: once the box is answered it is
// not handed to the list too, so a click on HTML出力 does not start the export again.
TEST(VelmorToolWindows, AClickThatStopsAPathPictureDoesNotActOnTheToolListAfterwards) {
  using testing_support::BoxAnswer;
  testing_support::TempDir prog, desk, work;
  const fs::path cwd = fs::current_path();
  plat::set_data_folder(prog.path());
  plat::set_desktop_folder(desk.path());
  write_long_use_program(work.path());
  {
    Tvelmor w;
    w.set_start_file(work / "LONG.NC");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.session().disp.SIM_CUTTING_MODE, 0);
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the works back to their start
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // stopped
    const bool clicked = export_with_path_pictures(w, [](QWidget* list) {
      auto* html = list->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
      QTest::mouseClick(list->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        html->mapTo(list, html->rect().center()));
    });
    EXPECT_TRUE(clicked) << "no run of a use showed in the caption";
    ASSERT_EQ(boxes.shown.size(), 2u) << "the export started again";
    EXPECT_EQ(boxes.shown[1].text, "中断しました");
    EXPECT_TRUE(boxes.all_answered());
    EXPECT_FALSE(fs::exists(desk / "LONG" / "index.htm"));
    w.close();
  }
  fs::current_path(cwd);
}

// Escape pressed while a tool use's path picture of the HTML export runs ends that run
// early and the export with it, with no message: no picture of the stopped run, nor any
// other file of the export, is left.
TEST(VelmorToolWindows, EscapeDuringAPathPictureEndsTheExportWithoutAFile) {
  using testing_support::BoxAnswer;
  testing_support::TempDir prog, desk, work;
  const fs::path cwd = fs::current_path();
  plat::set_data_folder(prog.path());
  plat::set_desktop_folder(desk.path());
  // T1 runs long enough to be interrupted, T2 follows.
  write_long_use_program(work.path());
  {
    Tvelmor w;
    w.set_start_file(work / "LONG.NC");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.session().disp.SIM_CUTTING_MODE, 0);
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the works back to their start
    const bool pressed = export_with_path_pictures(w, [](QWidget* list) {
      QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_TRUE(pressed) << "no run of a use showed in the caption";
    ASSERT_EQ(boxes.shown.size(), 1u);  // the question alone: no "中断しました", no end
    EXPECT_TRUE(fs::is_empty(desk.path()));
    w.close();
  }
  fs::current_path(cwd);
}

// リストから選択 lists a kind's library with each tool's name line as the file holds it: its
// own N number, not its place in the list.
TEST(VelmorToolWindows, ThePickListsNameLinesGiveTheFilesOwnNumbers) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  const fs::path config = on.prog.path() / "confignc";
  fs::create_directories(config);
  testing_support::write_file(config / "TOOL_FLAT_EM.nts",
                              "(VLM N4 \"F20\" )\r\n(VLM T4 A1C20)\r\n(VLM H4 A49B80)\r\n"
                              "(VLM N9 \"F6\" )\r\n(VLM T9 A1C6)\r\n(VLM H9 A49)\r\n");
  std::vector<std::string> texts;
  on_modal(&w, [&](QWidget* d) {
    auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
    auto* pick = d->findChild<QPushButton*>(QStringLiteral("select_btn"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
    if (testing_support::dialog_missing(d, "tool set-up", !numbers || !pick || !ok ||
                                                              !QTest::qWaitForWindowExposed(d)))
      return;
    numbers->setCurrentIndex(1);  // T1, a flat end mill
    emit numbers->activated(1);
    on_modal_of<TTOOL_LIST_win>(&w, [&](TTOOL_LIST_win* picker) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(picker));
      for (const TLIST_ITEMS& it : picker->model().items) texts.push_back(it.text);
      closing(picker, [picker] { QTest::keyClick(picker->windowHandle(), Qt::Key_Escape); });
    });
    click_widget(pick);
    click_to_close(ok);
  });
  on.action("menu_tool_set")->trigger();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("(VLM N4 \"F20\")"), std::string::npos) << plat::cp932_to_utf8(texts[0]);
  EXPECT_NE(texts[1].find("(VLM N9 \"F6\")"), std::string::npos) << plat::cp932_to_utf8(texts[1]);
}

namespace {

struct DxfLine {
  double x1, y1, x2, y2;
};

// The LINE entities of a DXF file.
std::vector<DxfLine> dxf_lines(const std::string& dxf) {
  std::vector<std::string> v;
  for (std::size_t at = 0; at < dxf.size();) {
    std::size_t e = dxf.find('\n', at);
    if (e == std::string::npos) e = dxf.size();
    std::string l = dxf.substr(at, e - at);
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    while (!l.empty() && l.front() == ' ') l.erase(0, 1);
    v.push_back(l);
    at = e + 1;
  }
  std::vector<DxfLine> out;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    if (v[i] != "0" || v[i + 1] != "LINE") continue;
    DxfLine d{};
    for (std::size_t k = i + 2; k + 1 < v.size() && v[k] != "0"; k += 2) {
      const double x = std::strtod(v[k + 1].c_str(), nullptr);
      if (v[k] == "10") d.x1 = x;
      if (v[k] == "20") d.y1 = x;
      if (v[k] == "11") d.x2 = x;
      if (v[k] == "21") d.y2 = x;
    }
    out.push_back(d);
  }
  return out;
}

}  // namespace

// The sample's 5 mm drill drawn by the tool set-up and written as DXF from its print preview:
// the shank's diameter, too short for its arrows and "φ5", has its arrows outside the shank,
// pointing in, and its dimension line runs out to the text beside it.
TEST(VelmorToolWindows, AThinShanksDimensionHasItsArrowsAndTextOutside) {
  OnTheSample on;
  Tvelmor& w = *on.w;
  bool written = false;
  on_modal(&w, [&](QWidget* d) {
    auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
    auto* print = d->findChild<QAction*>(QStringLiteral("menu_print_out"));
    auto* bar = d->findChild<QMenuBar*>();
    if (testing_support::dialog_missing(d, "tool set-up", !numbers || !ok || !print || !bar ||
                                                              !QTest::qWaitForWindowExposed(d)))
      return;
    numbers->setCurrentIndex(2);  // T2, the drill
    emit numbers->activated(2);
    on_modal(&w, [&](QWidget* p) {
      auto* pbar = p->findChild<QMenuBar*>();
      auto* dxf = p->findChild<QAction*>(QStringLiteral("DXF_BTN"));
      auto* close = p->findChild<QPushButton*>(QStringLiteral("close_btn"));
      if (testing_support::dialog_missing(p, "print preview", !pbar || !dxf || !close ||
                                                                  !QTest::qWaitForWindowExposed(p)))
        return;
      written = testing_support::click_menu_item(pbar, menu_holding(pbar, dxf), dxf);
      click_to_close(close);
    });
    EXPECT_TRUE(testing_support::click_menu_item(bar, menu_holding(bar, print), print));
    click_to_close(ok);
  });
  on.action("menu_tool_set")->trigger();
  ASSERT_TRUE(written);
  const std::vector<DxfLine> lines = dxf_lines(testing_support::read_file(on.desk / "SAMPLE01-T2.dxf"));
  ASSERT_FALSE(lines.empty());
  // The shank's sides: the long vertical lines 5 apart; its top, where they end highest.
  auto vertical = [](const DxfLine& l) { return std::fabs(l.x1 - l.x2) < 1e-3 && std::fabs(l.y1 - l.y2) > 5; };
  double left = 0, right = 0, top = -1e9;
  for (const DxfLine& a : lines)
    for (const DxfLine& b : lines)
      if (vertical(a) && vertical(b) && std::fabs(b.x1 - a.x1 - 5) < 1e-3) {
        left = a.x1;
        right = b.x1;
        top = std::max({top, a.y1, a.y2});
      }
  ASSERT_GT(top, -1e9) << "no shank 5 wide";
  // Its dimension line: the horizontal line above the shank's top over both sides.
  const DxfLine* dim = nullptr;
  for (const DxfLine& l : lines)
    if (std::fabs(l.y1 - l.y2) < 1e-3 && l.y1 > top && l.y1 < top + 30 &&
        std::min(l.x1, l.x2) <= left + 1e-3 && std::max(l.x1, l.x2) >= right - 1e-3)
      dim = &l;
  ASSERT_TRUE(dim);
  const double y = dim->y1, arrow = 3;  // the set-up's arrow length
  EXPECT_LT(std::min(dim->x1, dim->x2), left - arrow) << "no room for the text at the left";
  EXPECT_GE(std::max(dim->x1, dim->x2), right + arrow - 1e-3);
  // Each arrow's tip is on a side of the shank, its wings outside.
  int wings = 0;
  for (const DxfLine& l : lines) {
    if (std::fabs(l.y1 - l.y2) < 1e-3) continue;
    for (auto [tx, ty, ox] : {std::tuple{l.x1, l.y1, l.x2}, std::tuple{l.x2, l.y2, l.x1}}) {
      if (std::fabs(ty - y) > 1e-3 || std::fabs(ox - tx) < 1e-3) continue;  // no extension line
      if (std::fabs(tx - left) < 1e-3) {
        ++wings;
        EXPECT_LT(ox, left) << "a wing of the left arrow inside the shank";
      } else if (std::fabs(tx - right) < 1e-3) {
        ++wings;
        EXPECT_GT(ox, right) << "a wing of the right arrow inside the shank";
      }
    }
  }
  EXPECT_GE(wings, 4);
}

namespace {

// The application's font one and a half times as large as the desktop's, while it lives.
class LargerFont {
 public:
  LargerFont() : old_(QApplication::font()) {
    QFont f = old_;
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * 1.5);
    else f.setPixelSize(f.pixelSize() * 3 / 2);
    QApplication::setFont(f);
  }
  ~LargerFont() { QApplication::setFont(old_); }
  LargerFont(const LargerFont&) = delete;
  LargerFont& operator=(const LargerFont&) = delete;

 private:
  QFont old_;
};

// What `w` (shown) cuts of its texts: captions, the texts of its fixed-size fields and notes,
// and captions that its parents or the window's edge hide in part.
std::vector<std::string> texts_cut(QWidget* w, const std::string& what) {
  std::vector<std::string> out;
  if (!QTest::qWaitForWindowExposed(w)) return {what + ": not shown"};
  QTest::qWait(20);
  for (const auto& lines : {testing_support::clipped_captions(*w), testing_support::cut_fixed_texts(*w)})
    for (const std::string& l : lines) out.push_back(what + ": " + l);
  for (auto* c : w->findChildren<QWidget*>())
    if (c->isVisible() && (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) &&
        c->visibleRegion() != QRegion(c->rect()))
      out.push_back(what + ": " + c->objectName().toStdString() + " hidden in part");
  return out;
}

}  // namespace

// With a desktop font larger than this machine's, the control panel, collapsed and with its
// settings, and the windows that the menus open keep every text whole: the tool set-up's
// notes, the program chooser's columns, the work set-up's help, the print preview's panel at
// the picture's default width, and the tool list with the dialogs of its cards.
TEST(VelmorToolWindows, TheWindowsShowTheirTextsWholeInALargerFont) {
  LargerFont larger;
  OnTheSample on;
  Tvelmor& w = *on.w;
  plat::ScriptedMessageBoxes boxes;  // "保存せずに閉じる" as the set-up closes
  std::vector<std::string> cut;
  auto from_menu = [&](const char* item) {
    QAction* a = on.action(item);
    ASSERT_TRUE(a && a->isEnabled()) << item;
    ASSERT_TRUE(testing_support::click_menu_item(w.menuBar(), menu_holding(w.menuBar(), a), a)) << item;
  };
  QWidget* panel = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->objectName() == QStringLiteral("controler")) panel = t;
  ASSERT_TRUE(panel);
  auto* more = panel->findChild<QPushButton*>(QStringLiteral("Btn_ExView"));
  ASSERT_TRUE(more);
  for (const char* what : {"control panel", "control panel with its settings"}) {
    for (const std::string& l : texts_cut(panel, what)) cut.push_back(l);
    click_widget(more);
  }

  for (const char* item : {"menu_tool_set", "orBMP1"}) {
    bool seen = false;
    on_modal(&w, [&](QWidget* d) {
      seen = true;
      for (const std::string& l : texts_cut(d, item)) cut.push_back(l);
      boxes.answer(plat::IDOK);
      d->close();
    });
    from_menu(item);
    EXPECT_TRUE(seen) << item;
  }

  // The program chooser on a folder with a program of the default filter.
  testing_support::write_file(on.work / "O1234.NCD", "%\r\nO1234\r\nM30\r\n%\r\n");
  bool chosen = false;
  on_modal_of<TFILE_SELECTION>(&w, [&](TFILE_SELECTION* d) {
    chosen = true;
    auto* list = d->findChild<QTreeView*>(QStringLiteral("lv1"));
    if (testing_support::dialog_missing(d, "file chooser", !list)) return;
    // Looked at once the folder is listed, from a timer of its own: the listing turns the
    // event loop, and a wait here would hold it up.
    auto* poll = new QTimer(d);
    QElapsedTimer since;
    since.start();
    QObject::connect(poll, &QTimer::timeout, d, [&cut, d, list, poll, since] {
      const bool listed = list->model()->rowCount() > 0;
      if (!listed && since.elapsed() < 3000) return;
      poll->stop();
      if (!listed) cut.push_back("file chooser: no file listed");
      for (const std::string& l : texts_cut(d, "file chooser")) cut.push_back(l);
      for (const std::string& l : testing_support::clipped_columns(*list))
        cut.push_back("file chooser: " + l);
      d->reject();
    });
    poll->start(20);
  });
  from_menu("Open1");
  EXPECT_TRUE(chosen);

  from_menu("MMW03_setup_work");
  QWidget* works = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->objectName() != w.objectName() && t->inherits("TWorkSetWin")) works = t;
  ASSERT_TRUE(works);
  for (const std::string& l : texts_cut(works, "works")) cut.push_back(l);
  works->close();

  bool listed = false;
  on_modal(&w, [&](QWidget* d) {
    auto* win = dynamic_cast<TTOOL_LIST_win*>(d);
    auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
    if (testing_support::dialog_missing(d, "tool list", !win || !close)) return;
    listed = true;
    for (const std::string& l : texts_cut(d, "tool list")) cut.push_back(l);
    on_modal_of<TSUB_TDH_PSET_win>(&w, [&](TSUB_TDH_PSET_win* dlg) {
      for (const std::string& l : texts_cut(dlg, "cut-out codes")) cut.push_back(l);
      click_to_close(dlg->Button1);
    });
    card_popup_item(win, 0, "N3");
    on_modal_of<TTOOL_COND_CHK_win>(&w, [&](TTOOL_COND_CHK_win* dlg) {
      for (const std::string& l : texts_cut(dlg, "tool check")) cut.push_back(l);
      click_to_close(dlg->Button2);
    });
    card_popup_item(win, 0, "N4");
    click_to_close(close);
  });
  from_menu("menu_tool_list_1");
  EXPECT_TRUE(listed);
  EXPECT_EQ(cut, std::vector<std::string>{});
}
