/*
 * Drives the extra-setup window through Qt key and mouse events against a host that records every
 * preview request. The fixture builds the window from host.own, which stays unchanged, then shows
 * it and waits until it is active so that typed keys reach the focused edit. The first test checks
 * that, with direct preview off, corrected values reach only the window's settings and never the
 * host. The second checks that, with direct preview on, each commit previews, that colour picks in
 * the modal picker follow Cancel or OK, and that Cancel on the window previews the host's own
 * settings.
 */
#include "tooling/extra_setup_win_1.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tooling/select_color_1.h"

namespace {

// Test host whose only override records each preview_display call, so a test can count the
// previews and see which gap each one carried.
class PreviewHost : public Ttooling_host {
 public:
  Tdisp_status own;
  std::vector<float> previews;  // the clip gap of each preview; -1 for the own settings
  void preview_display(const Tdisp_status* copy) override {
    // A null copy means the host should show its own settings; it is recorded as -1 so it cannot
    // match any gap typed in these tests.
    previews.push_back(copy ? copy->CLIP_GAP : -1.0f);
  }
};

struct Fixture : ::testing::Test {
  PreviewHost host;
  std::unique_ptr<TEXTRA_SETUP_win> win;
  // The gap 30 must survive in host.own, the width 0 is shown corrected to 1, and the colour 2 is
  // the code that a cancelled pick returns to.
  void SetUp() override {
    host.own.CLIP_GAP = 30;
    host.own.XYZ_ORG_width = 0;
    host.own.BACK_color = 2;
    win = std::make_unique<TEXTRA_SETUP_win>(host, host.own);
    win->show();
    // Both waits are needed because key clicks go to the focused widget, and a widget only gets
    // focus once the window is exposed and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  }
  QLineEdit* edit(const char* name) { return win->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  // Replaces the whole text, by selecting all and then typing, and commits it with Return, as a
  // user would.
  void type_into(const char* name, const char* text) {
    QLineEdit* e = edit(name);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, plat::to_qstring(text));
    QTest::keyClick(e, Qt::Key_Return);
  }
};

TEST_F(Fixture, WithoutDirectNothingReachesTheViewBeforeOk) {
  plat::ScriptedMessageBoxes boxes;
  EXPECT_EQ(edit("ED_G")->text(), QStringLiteral("1"));  // width 0 shown as 1
  type_into("ED_L", "-2");
  EXPECT_EQ(edit("ED_L")->text(), QStringLiteral("2"));
  ASSERT_EQ(boxes.shown.size(), 1u);  // the window says what the gap became
  EXPECT_NE(boxes.shown[0].text.find("-2 → 2"), std::string::npos);
  EXPECT_TRUE(host.previews.empty());
  // OK takes the focused edit's text first.
  QLineEdit* k = edit("ED_K");
  k->setFocus();
  k->selectAll();
  // There is no Return here, so the value reaches the settings only because OK commits the focused
  // edit first; that commit also raises a box.
  QTest::keyClicks(k, QStringLiteral("370"));
  win->findChild<QPushButton*>(QStringLiteral("set_and_exit_btn"))->click();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !win->isVisible(); }, 1000));
  EXPECT_EQ(win->result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(win->settings().CLIP_ANGLE, 10);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[1].text.find("370 → 10"), std::string::npos);
  // Earlier commits survive OK as well: the gap 2 from the first edit and the width shown as 1 are
  // both stored.
  EXPECT_FLOAT_EQ(win->settings().CLIP_GAP, 2);
  EXPECT_EQ(win->settings().XYZ_ORG_width, 1);
  EXPECT_TRUE(host.previews.empty());
  // The window works on its own settings, so host.own keeps its gap of 30 even after OK.
  EXPECT_EQ(host.own.CLIP_GAP, 30);
}

TEST_F(Fixture, DirectPreviewsEachCommitAndCancelRestores) {
  // With direct preview on, each committed value goes to the host at once, so the two commits of
  // ED_L give previews 4 and 5.
  win->findChild<QCheckBox*>(QStringLiteral("chk_direct"))->setChecked(true);
  type_into("ED_L", "4");
  type_into("ED_L", "5");
  // The panel opens the colour picker on its edit's code; a pick shows in the edit and the
  // panel at once; after Cancel the start code stands, after OK the picked code is taken.
  QPushButton* panel = win->findChild<QPushButton*>(QStringLiteral("PNL_A"));
  struct Pick {
    int code;
    bool ok;
    int after;
  };
  // The first case cancels a pick of 9, so the edit falls back to the start colour 2; the second
  // case accepts 12.
  for (const Pick c : {Pick{9, false, 2}, Pick{12, true, 12}}) {
    bool picker = false;
    QString live, live_style, ed_col;
    // on_modal runs the lambda on the modal dialog that the panel click opens. If a named child is
    // missing, the dialog is closed so that the click below returns instead of waiting.
    testing_support::on_modal(win.get(), [&](QWidget* d) {
      picker = qobject_cast<Tcolor_selection*>(d) != nullptr;
      auto* grid = d->findChild<QWidget*>(QStringLiteral("pb1"));
      auto* button = d->findChild<QPushButton*>(c.ok ? QStringLiteral("set1") : QStringLiteral("Button1"));
      auto* code = d->findChild<QLineEdit*>(QStringLiteral("ed_col"));
      if (!grid || !button || !code) {
        d->close();
        return;
      }
      // column code % 16, row code / 16 counted from the bottom of the 16 x 4 grid
      QTest::mouseClick(grid, Qt::LeftButton, {},
                        QPoint(c.code % 16 * 8 + 4, (3 - c.code / 16) * 8 + 4));
      // These are read before the button press, so they show the live state while the picker is
      // still open. For example, code 12 was clicked at x = 12*8+4 = 100 and y = 3*8+4 = 28, the
      // middle of that cell in the bottom row.
      ed_col = code->text();
      live = edit("ED_A")->text();
      live_style = panel->styleSheet();
      QTest::mouseClick(button, Qt::LeftButton);
    });
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_TRUE(picker);
    EXPECT_EQ(ed_col, QString::number(c.code));
    EXPECT_EQ(live, QString::number(c.code));
    const QColor want = color_code_qcolor(c.code);
    EXPECT_TRUE(live_style.contains(
        QStringLiteral("rgb(%1,%2,%3)").arg(want.red()).arg(want.green()).arg(want.blue())))
        << live_style.toStdString();
    EXPECT_EQ(edit("ED_A")->text(), QString::number(c.after));
    EXPECT_EQ(win->settings().BACK_color, c.after);
  }
  // There are two gap commits plus one preview from the colour picks; only the first two values
  // are checked.
  ASSERT_EQ(host.previews.size(), 3u);
  EXPECT_EQ(host.previews[0], 4);
  EXPECT_EQ(host.previews[1], 5);
  // Cancel on the window previews with no copy, which puts the host back on its own settings; that
  // is why the fourth entry is -1.
  win->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  EXPECT_EQ(win->result(), QDialog::Rejected);
  ASSERT_EQ(host.previews.size(), 4u);
  EXPECT_EQ(host.previews[3], -1);
}

}  // namespace
