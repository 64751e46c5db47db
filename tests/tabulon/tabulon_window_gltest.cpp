#include <QMenuBar>

#include "platform/core/cp932.h"
#include "tests/support/other_program_drop.h"
#include "tests/tabulon/tabulon_window.h"

namespace {

using namespace tabulon_testing;

// The copy takes the name of the program's O word, not of an "O" inside a comment, and never
// replaces another program of that name without the user's yes.
TEST_F(TabulonMain, TheONumberCopyKeepsAnotherProgramOfTheName) {
  using testing_support::BoxAnswer;
  const std::string program =
      "%\r\n(PART NO56 REV A)\r\nO1240 (MAIN)\r\nT1 M06\r\nG00 X0 Y0\r\nM30\r\n%\r\n";
  const std::string other = "%\r\nO56\r\nM30\r\n%\r\n";
  write_file(dir / "PART.nc", program);
  // folders and files to list
  for (const char* sub : {"out/O1", "chk/P1", "tools/sub"}) fs::create_directories(dir / sub);
  write_file(dir / "tools" / "README.md", std::string(25000, 'x'));
  write_file(dir / "tools" / "CMakeLists.txt", "project(x)\n");
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + path_text(dir / "out") + "\r\n");
  auto w = show();
  struct Case {
    const char* name;
    const char* in_place;  // what O1240.NCD holds before the drop (nullptr: nothing)
    bool asked;
    BoxAnswer answer;
    bool copied;
  };
  const std::string o1240 = path_text(dir / "out" / "O1240.NCD");
  const Case cases[] = {
      {"new name", nullptr, false, {}, true},
      {"same program there", program.c_str(), false, {}, true},
      {"other program, No", other.c_str(), true, BoxAnswer::click(QMessageBox::No), false},
      {"other program, closed", other.c_str(), true, BoxAnswer::close(), false},
      {"other program, Enter", other.c_str(), true, BoxAnswer::enter(), false},
      {"other program, Yes", other.c_str(), true, BoxAnswer::click(QMessageBox::Yes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "out" / "O56.NCD", other);
    fs::remove(dir / "out" / "O1240.NCD");
    if (c.in_place) write_file(dir / "out" / "O1240.NCD", c.in_place);
    testing_support::RealBoxes boxes;
    boxes.answer(c.answer);
    user_drop(*w, {dir / "PART.nc"});
    EXPECT_EQ(read_file(dir / "out" / "O56.NCD"), other);
    EXPECT_EQ(w->field(TB_field::D_O_num), "O1240");
    ASSERT_EQ(boxes.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(boxes.all_answered());
      EXPECT_NE(boxes.shown[0].text.find(o1240), std::string::npos) << boxes.shown[0].text;
    }
    EXPECT_EQ(read_file(dir / "out" / "O1240.NCD"), c.copied ? program : std::string(c.in_place));
    EXPECT_EQ(logged(*w, " " + o1240 + " へコピーしました。"), c.copied) << log(*w);
    EXPECT_EQ(logged(*w, "処理は終了しました。"), c.copied);
    if (!c.copied) {
      EXPECT_TRUE(logged(*w, " ERR : " + o1240)) << log(*w);
    }
  }
  w->close();
}

}  // namespace

// A definition name that no definition has, after a reload of a renamed definition or typed
// into the box, gives way to the first definition: the box shows it and a drop converts with
// it.
TEST_F(TabulonMain, AGoneDefinitionNameGivesWayToTheFirst) {
  write_ini("D_combo_TB_text= other \r\nD_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") +
            "\r\n");
  auto w = show_with_velmor();
  auto* combo = child<QComboBox>(*w, "COMBO_TB");
  struct Case {
    const char* name;
    std::function<void()> act;
    bool shown_at_once;  // the box shows the first definition before the drop
  };
  const Case cases[] = {
      {"renamed, then 設定の再読込",
       [&] {
         std::string def = kDefinition;
         def.replace(def.find("#TB other"), 9, "#TB renamed");
         write_file(dir / "0_TB_datas" / "def.txt", def);
         click(*w, child<QPushButton>(*w, "Btn_9006"));
       },
       true},
      {"typed",
       [&] { type_in_box(*w, "nosuch"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    if (c.shown_at_once) {
      EXPECT_EQ(plat::from_qstring(combo->currentText()), " test-2 用 ");
      EXPECT_EQ(w->field(TB_field::D_ext), ".NCD");
    }
    user_drop(*w, {dir / "P1.nc"});
    EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
    EXPECT_EQ(plat::from_qstring(combo->currentText()), " test-2 用 ");
    EXPECT_EQ(w->field(TB_field::D_ext), ".NCD");
    EXPECT_TRUE(fs::exists(dir / "chk" / "P1_VLM.NCD"));
    fs::remove(dir / "chk" / "P1_VLM.NCD");
  }
  w->close();
}

// Escape stops a conversion soon, whatever its rules cost a line, and a close asked for while
// it runs closes the window once it has stopped; a close alone stops it as soon. Nothing is
// written. Dropped while another window has the keyboard (a file manager's), the window takes
// the keyboard, so that the Escape typed meanwhile reaches it.
TEST_F(TabulonMain, EscapeAndACloseStopAHeavyConversionSoon) {
  // a rule that costs the engine much on every line
  write_file(dir / "0_TB_datas" / "def.txt",
             "#TB heavy\r\n#EXT .NCD\r\n%PRE-CONV = s/(A|AA)+$/X/\r\n#TB-END\r\n");
  std::string heavy;
  for (int i = 0; i < 3000; ++i) heavy += std::string(20, 'A') + "C\r\n";
  write_file(dir / "HEAVY.nc", heavy);
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  struct Case {
    const char* name;
    bool source_has_keyboard;
    bool escape;  // pressed before the close
    const char* said;
  } cases[] = {
      {"sent to the window", false, true, "ESC キーで中断しました ( "},
      {"typed where the keyboard is", true, true, "ESC キーで中断しました ( "},
      {"a close alone", false, false, "ウィンドウを閉じるため中断しました ( "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QWindow* win = w->windowHandle();
    // Once the lines are being converted, the user presses Escape and asks the window to
    // close.
    bool sent = false;
    QWindow* keys = nullptr;
    QObject::connect(w.get(), &QWidget::windowTitleChanged, w.get(), [&](const QString& t) {
      if (sent || !t.startsWith(plat::to_qstring("読込"))) return;
      sent = true;
      QMetaObject::invokeMethod(
          w.get(),
          [&] {
            // the keyboard goes where the window system hands it, which takes a moment
            if (c.source_has_keyboard) {
              EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == win; }, 1000))
                  << "the keyboard did not come to the window";
            }
            keys = c.source_has_keyboard ? QGuiApplication::focusWindow() : win;
            if (c.escape) QTest::keyClick(keys ? keys : win, Qt::Key_Escape);
            win->close();
          },
          Qt::QueuedConnection);
    });
    // The keyboard is in another window (a file manager's) or in this one; the files come
    // from another program's drag.
    QWidget elsewhere;
    elsewhere.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    elsewhere.setGeometry(0, 0, 40, 40);
    QWidget* keyboard = w.get();
    if (c.source_has_keyboard) {
      elsewhere.show();
      keyboard = &elsewhere;
    }
    w->raise();
    keyboard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(keyboard));
    testing_support::OtherProgramDrop drop(w->mapToGlobal(w->rect().center()), {dir / "HEAVY.nc"});
    ASSERT_TRUE(drop.started()) << "no drag source or no xdotool";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent && !w->drop_waiting() && !plat::busy(); }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return drop.action() >= 0; }, 5000));
    EXPECT_EQ(drop.action(), static_cast<int>(Qt::CopyAction));
    EXPECT_EQ(keys, win);
    const std::string said = c.said;
    const std::string text = log(*w);
    const std::size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(std::stoi(text.substr(at + said.size())), 1000) << text;
    EXPECT_TRUE(fs::is_empty(dir / "chk"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }));
  }
}

// The folder choosers open at the folder of their field; every chooser shows the columns of
// its list whole.
TEST_F(TabulonMain, TheChoosersOpenAtTheirFolderWithTheirColumnsWhole) {
  // folders and files to list
  for (const char* sub : {"out/O1", "chk/P1", "tools/sub"}) fs::create_directories(dir / sub);
  write_file(dir / "tools" / "README.md", std::string(25000, 'x'));
  write_file(dir / "tools" / "CMakeLists.txt", "project(x)\n");
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + path_text(dir / "out") +
            "\r\nD_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // A click on a control, on its caption's first letters (a radio button takes a click on its
  // mark and caption only).
  auto click = [](QWidget* top, QWidget* c) {
    const QPoint at(std::min(c->width() / 2, 24), c->height() / 2);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, c->mapTo(top, at));
  };
  struct Seen {
    QString folder;
    bool whole = false;
  };
  // Looks at the next chooser once it shows, then closes it with Escape.
  auto look = [&](Seen& seen) {
    auto* t = new QTimer(w.get());
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [&, t] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      t->stop();
      t->deleteLater();
      seen.folder = d->directory().absolutePath();
      seen.whole =
          QTest::qWaitFor([&] { return testing_support::clipped_file_columns(*d).empty(); }, 2000);
      QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
    });
    t->start();
  };
  struct Case {
    const char* button;
    fs::path folder;
  } cases[] = {{"Btn_9003", dir / "out"}, {"Btn_9004", dir / "chk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Seen seen;
    look(seen);
    click(w.get(), child<QPushButton>(*w, c.button));
    EXPECT_EQ(plat::qstring_to_path(seen.folder), c.folder);
    EXPECT_TRUE(seen.whole);
  }
  EXPECT_EQ(w->field(TB_field::D_ncd_output_dir), path_text(dir / "out"));  // cancelled

  // the editor's file chooser, from ファイル > エディタの設定 > ファイルを指定 > "..."
  auto* editor = child<Tselect_editor>(*w, "select_editor");
  Seen seen;
  testing_support::on_modal(w.get(), [&](QWidget*) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
    click(editor, editor->RB_1);
    editor->Edit1->setText(plat::path_to_qstring(dir / "tools" / "README.md"));
    look(seen);
    click(editor, editor->Button1);
    QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
  });
  child<QAction>(*w, "N1")->trigger();
  EXPECT_TRUE(seen.whole);
  w->close();
}

// A definition typed into the box and taken with Enter is the one the list holds as chosen
// too: leaving the box afterwards, after a drop, neither chooses it again nor clears the
// drop's log.
TEST_F(TabulonMain, LeavingTheBoxAfterATypedDefinitionKeepsTheLog) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  type_in_box(*w, "other");
  QTest::keyClick(w->windowHandle(), Qt::Key_Return);
  EXPECT_EQ(w->field(TB_field::D_ext), ".TAP");
  user_drop(*w, {dir / "P1.nc"});
  ASSERT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  click(*w, child<QLineEdit>(*w, "D_START_X"));
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  EXPECT_EQ(w->field(TB_field::D_ext), ".TAP");
  EXPECT_EQ(plat::from_qstring(child<QComboBox>(*w, "COMBO_TB")->currentText()), " other ");
  w->close();
}

// The start position goes into the check file's origin comment as typed: a text velmor cannot
// read as a number there (a letter O for a zero, nothing, full-width digits) stops the drop
// before anything is written, naming the field, instead of a check file that starts velmor
// elsewhere.
TEST_F(TabulonMain, AStartPositionThatIsNoNumberStopsTheDrop) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  struct Case {
    const char* field;
    QString typed;
    std::string error;  // empty: converted, with the origin comment
  };
  const Case cases[] = {
      {"D_START_X", u"1O0"_qs, " ERR : 開始位置 Ｘ の 1O0 は実数ではありません"},
      {"D_START_Y", QString(), " ERR : 開始位置 Ｙ の 数値が入力されていません。実数を入力してください"},
      {"D_START_Z", u"１００"_qs, " ERR : 開始位置 Ｚ の １００ は実数ではありません"},
      {"D_START_X", u" -12.5 "_qs, ""},
  };
  const fs::path check = dir / "chk" / "P1_VLM.NCD";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    for (const char* f : {"D_START_X", "D_START_Y", "D_START_Z"})
      child<QLineEdit>(*w, f)->setText(u"0"_qs);
    fs::remove(check);
    launcher.calls.clear();
    click(*w, child<QLineEdit>(*w, c.field));
    QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->windowHandle(), Qt::Key_Backspace);
    for (QChar ch : c.typed)
      QTest::sendKeyEvent(QTest::Click, w->windowHandle(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    EXPECT_EQ(child<QLineEdit>(*w, c.field)->text(), c.typed);
    user_drop(*w, {dir / "P1.nc"});
    if (c.error.empty()) {
      EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
      EXPECT_NE(read_file(check).find("(VLM ORIGN X-12.5Y0Z0)"), std::string::npos);
      EXPECT_EQ(launcher.calls.size(), 1u);
    } else {
      EXPECT_TRUE(logged(*w, c.error)) << log(*w);
      EXPECT_FALSE(logged(*w, "処理は終了しました。"));
      EXPECT_FALSE(fs::exists(check));
      EXPECT_TRUE(launcher.calls.empty());
    }
  }
  w->close();
}

// The tool file of a drop holds the tool velmor changes to: of two T words in a block, velmor
// keeps the last. A drop whose tools have no data writes no tool file, and a tool file already
// beside the check program (the user's own, written by velmor) stays as it was.
TEST_F(TabulonMain, TheToolFileHoldsVelmorsToolAndAnOldOneStays) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  const std::string t3 = "(VLM N3 \"R3\" )\r\n(VLM T3 A2H3C6)\r\n(VLM H3 A49B72)\r\n";
  const std::string users = "(VLM N9 \"USER\" )\r\n(VLM T9 A1B20C8)\r\n(VLM H9 A49B72)\r\n";
  struct Case {
    const char* name;
    const char* program;
    std::string tool_file;  // P_VLM.nst after the drop
    const char* listed;     // the log's line of the tool
  };
  const Case cases[] = {
      {"T1 then T3 in one block", "O10\r\nT1T3M6\r\nM30\r\n", t3, " T03 "},
      {"small letters", "O10\r\nt1 t3 m6\r\nM30\r\n", t3, " T03 "},
      {"a tool without data", "O10\r\nT3T9M6\r\nM30\r\n", users, " T0009"},
  };
  const std::string tool_file = path_text(dir / "chk" / "P_VLM.nst");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "P.nc", c.program);
    write_file(dir / "chk" / "P_VLM.nst", users);
    user_drop(*w, {dir / "P.nc"});
    EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
    EXPECT_TRUE(logged(*w, c.listed)) << log(*w);
    EXPECT_FALSE(logged(*w, " T0001")) << log(*w);
    EXPECT_EQ(read_file(dir / "chk" / "P_VLM.nst"), c.tool_file);
    EXPECT_EQ(logged(*w, " " + tool_file + " を出力しました。"), c.tool_file == t3) << log(*w);
  }
  w->close();
}

// 出力O番号 shows the O-number of the definition and, after a drop, the one the copy is
// named after; the user cannot type one there that no conversion would use.
TEST_F(TabulonMain, TheOutputONumberFieldShowsTheNumberAndTakesNoTyping) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  auto* field = child<QLineEdit>(*w, "D_O_num");
  click(*w, field);
  for (auto key : {Qt::Key_O, Qt::Key_7, Qt::Key_7})
    QTest::keyClick(w->windowHandle(), key);
  QTest::keyClick(w->windowHandle(), Qt::Key_Backspace);
  EXPECT_EQ(field->text(), QString());
  user_drop(*w, {dir / "P1.nc"});
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  EXPECT_EQ(field->text(), u"O0001"_qs);
  click(*w, field);
  QTest::keyClick(w->windowHandle(), Qt::Key_End);
  QTest::keyClick(w->windowHandle(), Qt::Key_Backspace);
  QTest::keyClick(w->windowHandle(), Qt::Key_9);
  EXPECT_EQ(field->text(), u"O0001"_qs);
  w->close();
}

// A program copied from a Windows system keeps its Shift-JIS name on the disk: the log, and
// the check program that velmor lists its tools under, name it as it is named, not with
// question marks, and the outputs are named in UTF-8 as other files are, so that velmor opens
// the check program by its name.
TEST_F(TabulonMain, AProgramNamedInShiftJisBytesKeepsItsName) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  const std::string name = "\x8C\x5E\x95\x5C(1)";  // 型表(1), its second trail byte a "\"
  const fs::path program = dir / (name + ".nc");
  write_file(program, "O0001\r\nT3M6\r\nM30\r\n");
  user_drop(*w, {program});
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  EXPECT_TRUE(logged(*w, "Drop File(s)\n" + path_text(dir.path()) + "/" + name + ".nc\n")) << log(*w);
  EXPECT_TRUE(logged(*w, "工具パスチェック用のNCデータ名   : " + name + "_VLM.NCD")) << log(*w);
  const fs::path check = dir / "chk" / (plat::cp932_to_utf8(name) + "_VLM.NCD");
  EXPECT_TRUE(fs::exists(dir / "chk" / (plat::cp932_to_utf8(name) + "_VLM.nst")));
  EXPECT_TRUE(logged(*w, " " + path_text(dir / "chk") + "/" + name + "_VLM.NCD を出力しました。"));
  EXPECT_NE(read_file(check).find("(VLM SOURCE \"\x8C\x5E\x95\x5C\x81\x69" "1\x81\x6A.nc\")\r\n"),
            std::string::npos)
      << read_file(check);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{check.string()}));
  w->close();
}

// A velmor beside tabulon that cannot be started (copied without leave to run it) is said in a
// box and in the log, instead of a drop that seems to start nothing for no reason.
TEST_F(TabulonMain, AVelmorThatCannotStartIsSaid) {
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  auto w = show_with_velmor();
  fs::permissions(dir / "velmor", fs::perms::owner_read | fs::perms::owner_write);
  plat::Launcher* recording = plat::set_launcher(nullptr);  // the system's own start
  testing_support::RealBoxes boxes;
  user_drop(*w, {dir / "P1.nc"});
  plat::set_launcher(recording);
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  const std::string said = path_text(dir / "velmor") + " を起動できませんでした";
  EXPECT_TRUE(logged(*w, " ERR : " + said)) << log(*w);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.all_answered());
  EXPECT_EQ(boxes.shown[0].text, said + "。");
  w->close();
}

// What the user asks to open and is gone (a tool-data file of the settings menu, a folder
// deleted since it was chosen), or the editor chosen for it that cannot be started, is said in
// the log, instead of a click that opens nothing.
TEST_F(TabulonMain, OpeningAFileOrFolderThatIsGoneIsSaid) {
  fs::create_directories(dir / "out");
  write_file(dir / "editor", "");  // not to be run
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + path_text(dir / "out") +
            "\r\nD_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") +
            "\r\nM_EDIT_RADIO=1\r\nM_EDIT_TEXT=" + path_text(dir / "editor") + "\r\n");
  auto w = show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  fs::remove(dir / "0_TB_datas" / "tools.txt");
  fs::remove_all(dir / "out");
  // an item of 設定ファイル関係, with the mouse
  auto choose = [&](const std::string& caption) {
    auto* bar = w->menuBar();
    auto* menu = child<QMenu>(*w, "menu_settei");
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      bar->mapTo(w.get(), bar->actionGeometry(menu->menuAction()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible() && menu->windowHandle(); }));
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (plat::from_qstring(a->text()) == caption) item = a;
    ASSERT_TRUE(item) << caption;
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      menu->actionGeometry(item).center());
  };
  choose("【 工具データ → tools.txt 】");
  EXPECT_TRUE(logged(*w, " ERR : " + path_text(dir / "0_TB_datas" / "tools.txt") +
                             " が見つかりませんでした")) << log(*w);
  // フォルダを開く of the O-number copy's folder
  click(*w, child<QPushButton>(*w, "Btn_9002"));
  EXPECT_TRUE(logged(*w, " ERR : " + path_text(dir / "out") + "\n のフォルダがありませんでした"))
      << log(*w);
  EXPECT_TRUE(launcher.calls.empty());
  // what is there still opens
  click(*w, child<QPushButton>(*w, "Btn_9005"));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program, dir / "chk");
  // the chosen editor, by the system's own start
  plat::Launcher* recording = plat::set_launcher(nullptr);
  choose("編集: test-2 用");
  plat::set_launcher(recording);
  EXPECT_TRUE(logged(*w, " ERR : " + path_text(dir / "editor") + " を起動できませんでした"))
      << log(*w);
  w->close();
}

// A drop from another program ends as soon as the window has taken it: the drag's source (a
// file manager) is not held while the files are converted or while a box of the conversion
// asks; the conversion comes just after, with the same log, box and outcome.
TEST_F(TabulonMain, ADropEndsBeforeItsConversionAndItsBox) {
  using testing_support::BoxAnswer;
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") + "\r\n");
  write_file(dir / "P2.nc", "T5\r\n");
  auto w = show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->program_folder = dir / "bin";  // no velmor there: a box after the conversion
  w->raise();
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  testing_support::OtherProgramDrop drop(w->mapToGlobal(w->rect().center()),
                                         {dir / "P1.nc", dir / "P2.nc"});
  ASSERT_TRUE(drop.started()) << "no drag source or no xdotool";
  testing_support::FinishedWhenBoxShows watch(drop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.asked() && boxes.all_answered() && !plat::busy(); }, 10000));
  watch.stop();
  EXPECT_TRUE(watch.finished_when_asked()) << "the drag's source still waited while the box asked";
  EXPECT_TRUE(QTest::qWaitFor([&] { return drop.finished(); }, 3000));
  EXPECT_EQ(drop.action(), static_cast<int>(Qt::CopyAction));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].busy);
  EXPECT_EQ(boxes.shown[0].text, "velmor or velmor_free not found in same dir");
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  EXPECT_TRUE(logged(*w, " 警告 : 2 個のファイルがドロップされました。最初のファイルだけを変換します。"));
  EXPECT_TRUE(fs::exists(dir / "chk" / "P1_VLM.NCD"));
  EXPECT_FALSE(fs::exists(dir / "chk" / "P2_VLM.NCD"));
  w->close();
}
