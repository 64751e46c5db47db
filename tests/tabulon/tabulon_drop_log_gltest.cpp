// tabulon's window as its user meets it: folders with names that Shift-JIS cannot hold,
// writes beyond the file-size limit, and what the log of a drop says.
#include <sys/resource.h>

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QListView>

#include "platform/core/cp932.h"
#include "tests/tabulon/tabulon_window.h"
#include "tests/support/user_typing.h"

namespace {

using namespace tabulon_testing;
using testing_support::type_text;

// A Korean syllable: a character that CP932 cannot hold.
const std::string kHan = "\xED\x95\x9C";

// The files of a folder, by name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A folder whose name CP932 cannot hold is one folder throughout: kept by the INI, chosen in
// フォルダ選択, typed into its field; the drops copy and write into it, and the INI keeps it.
TEST_F(TabulonMain, AFolderNamedOutsideShiftJisIsUsedFromTheIniTheChooserAndTheField) {
  const fs::path out = dir / ("out_" + kHan), chk = dir / ("chk_" + kHan), typed = dir / ("t_" + kHan);
  for (const auto& f : {out, chk, typed}) fs::create_directories(f);
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + out.string() +
            "\r\nD_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir.path()) + "\r\n");
  auto w = show_with_velmor();
  auto* out_field = child<QLineEdit>(*w, "D_ncd_output_dir");
  auto* chk_field = child<QLineEdit>(*w, "D_vlm_chk_dir");
  EXPECT_EQ(out_field->text(), plat::path_to_qstring(out));

  // フォルダ選択 opens at the field's folder; the user clicks the folder and chooses it
  testing_support::on_modal_of<QFileDialog>(w.get(), [&](QFileDialog* d) {
    auto* model = d->findChild<QFileSystemModel*>();
    QAbstractItemView* list = nullptr;
    for (const char* name : {"listView", "treeView"})
      if (auto* v = d->findChild<QAbstractItemView*>(QString::fromLatin1(name)); v && v->isVisible())
        list = v;
    if (testing_support::dialog_missing(d, "folder chooser", !model || !list)) return;
    const QModelIndex at = model->index(plat::path_to_qstring(chk));
    const bool shown = QTest::qWaitFor([&] { return at.isValid() && list->visualRect(at).isValid(); }, 3000);
    if (testing_support::dialog_missing(d, "folder chooser showing the folder", !shown)) return;
    QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      list->viewport()->mapTo(d, list->visualRect(at).center()));
    auto* box = d->findChild<QDialogButtonBox*>();
    QPushButton* choose = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (testing_support::dialog_missing(d, "folder chooser", !choose)) return;
    QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      choose->mapTo(d, choose->rect().center()));
  });
  click(*w, child<QPushButton>(*w, "Btn_9004"));
  EXPECT_EQ(chk_field->text(), plat::path_to_qstring(chk));

  user_drop(*w, {dir / "P1.nc"});
  EXPECT_TRUE(logged(*w, " " + path_text(out / "O0001.NCD") + " へコピーしました。")) << log(*w);
  EXPECT_EQ(read_file(out / "O0001.NCD"), read_file(dir / "P1.nc"));
  EXPECT_EQ(names_in(chk), (std::vector<std::string>{"P1_VLM.NCD", "P1_VLM.nst"}));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{(chk / "P1_VLM.NCD").string()}));

  // typed over the field's text
  click(*w, out_field);
  QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
  type_text(w->windowHandle(), plat::path_to_qstring(typed));
  EXPECT_EQ(out_field->text(), plat::path_to_qstring(typed));
  user_drop(*w, {dir / "P1.nc"});
  EXPECT_TRUE(logged(*w, "処理は終了しました。")) << log(*w);
  EXPECT_EQ(names_in(typed), (std::vector<std::string>{"O0001.NCD"}));

  // kept as the file system names them, and found again at the next start
  w->close();
  const std::string ini = read_file(dir / "t.ini");
  EXPECT_NE(ini.find("D_ncd_output_dir=" + typed.string() + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("D_vlm_chk_dir=" + chk.string() + "\r\n"), std::string::npos) << ini;
  w = show();
  EXPECT_EQ(child<QLineEdit>(*w, "D_ncd_output_dir")->text(), plat::path_to_qstring(typed));
  EXPECT_EQ(child<QLineEdit>(*w, "D_vlm_chk_dir")->text(), plat::path_to_qstring(chk));
  w->close();
}

// Beyond the file-size limit a write fails as on a full disk: the drop says why, the old
// check pair stays as it was and no temporary file is left.
TEST_F(TabulonMain, AWriteBeyondTheFileSizeLimitFailsAndKeepsTheOldPair) {
  fs::create_directories(dir / "out");
  write_ini("D_chk_vlm_exe=1\r\nD_vlm_chk_dir=" + path_text(dir / "chk") +
            "\r\nD_ncd_output_dir=" + path_text(dir / "out") + "\r\n");
  std::string big = "O0002\r\nT3M6\r\n";
  while (big.size() < 200000) big += "G01X1.Y2.Z3.F100.\r\n";
  write_file(dir / "BIG.nc", big);
  write_file(dir / "chk" / "BIG_VLM.NCD", "old program\r\n");
  write_file(dir / "chk" / "BIG_VLM.nst", "old tools\r\n");
  auto w = show();
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  struct Case {
    const char* name;
    bool copy;  // the O-number copy on (it fails first)
  } cases[] = {{"check program", false}, {"O-number copy", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.copy) click(*w, child<QCheckBox>(*w, "chk_Onum_NCD_SAVE"));
    rlimit small = was;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    user_drop(*w, {dir / "BIG.nc"});
    setrlimit(RLIMIT_FSIZE, &was);
    EXPECT_TRUE(logged(*w, "( ファイルの大きさの上限を超えました )")) << log(*w);
    EXPECT_FALSE(logged(*w, "処理は終了しました。"));
    EXPECT_EQ(read_file(dir / "chk" / "BIG_VLM.NCD"), "old program\r\n");
    EXPECT_EQ(read_file(dir / "chk" / "BIG_VLM.nst"), "old tools\r\n");
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_EQ(names_in(dir / "chk"), (std::vector<std::string>{"BIG_VLM.NCD", "BIG_VLM.nst"}));
  }
  w->close();
}

// What the log of a drop says: the definition it converts with (and the name that gave way
// to it), a definition file that is not Shift-JIS, why a copy failed, and the files of a
// drop that are not converted.
TEST_F(TabulonMain, TheLogOfADropSaysWhatHappened) {
  fs::create_directories(dir / "out");
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + path_text(dir / "out") + "\r\n");
  const std::string def_file = path_text(dir / "0_TB_datas" / "def.txt");
  const std::string used = "変換設定 : test-2 用 ( def.txt )";
  struct Case {
    const char* name;
    std::function<void(TTabulon_main&)> before;  // on the shown window
    std::vector<fs::path> dropped;
    std::vector<std::string> said;
    const char* copy;  // the copy the drop makes in out/ ("" none)
  };
  // the definitions saved as UTF-8, with and without a byte-order mark
  const std::string utf8_def = plat::cp932_to_utf8(kDefinition);
  const std::string not_sjis = " 警告 : " + def_file + " は Shift-JIS ではなく UTF-8 で書かれています。";
  auto reload_with = [&](const std::string& bytes) {
    return [&, bytes](TTabulon_main& w) {
      write_file(dir / "0_TB_datas" / "def.txt", bytes);
      click(w, child<QPushButton>(w, "Btn_9006"));
    };
  };
  const std::string long_ext = "." + std::string(300, 'X');
  write_file(dir / "BOM.nc", "\xEF\xBB\xBFO1234\r\nT3M6\r\nM30\r\n");
  write_file(dir / "P2.nc", "O0002\r\nM30\r\n");
  const Case cases[] = {
      {"typed name, dropped at once from a file manager",
       [&](TTabulon_main& w) { type_in_box(w, "nosuch"); },
       {dir / "P1.nc"},
       {" 警告 : 変換設定 nosuch がないため test-2 用 を使います", used},
       "O0001.NCD"},
      {"several files",
       {},
       {dir / "P1.nc", dir / "P2.nc", dir / "BOM.nc"},
       {" 警告 : 3 個のファイルがドロップされました。最初のファイルだけを変換します。",
        "          " + path_text(dir / "P2.nc"), "          " + path_text(dir / "BOM.nc")},
       "O0001.NCD"},
      {"UTF-8 program with a byte-order mark", {}, {dir / "BOM.nc"}, {used}, "O1234.NCD"},
      {"UTF-8 definition", reload_with(utf8_def), {dir / "P1.nc"}, {not_sjis}, "O0001.NCD"},
      {"UTF-8 definition with a byte-order mark", reload_with("\xEF\xBB\xBF" + utf8_def),
       {dir / "P1.nc"}, {not_sjis}, "O0001.NCD"},
      {"copy onto the dropped file through a link",
       [&](TTabulon_main& w) {
         reload_with(kDefinition)(w);
         fs::create_symlink(dir / "P1.nc", dir / "out" / "O0001.NCD");
       },
       {dir / "P1.nc"},
       {"( コピー先がドロップしたファイルそのものです )"},
       "O0001.NCD"},
      {"copy name too long",
       reload_with("#TB long\r\n#EXT " + long_ext + "\r\n#TB-END\r\n"),
       {dir / "P1.nc"},
       {"( ファイル名が長すぎます )"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    write_file(dir / "0_TB_datas" / "def.txt", kDefinition);
    auto w = show_with_velmor();
    if (c.before) c.before(*w);
    user_drop(*w, c.dropped, c.before && std::string(c.name).starts_with("typed"));
    for (const auto& s : c.said) EXPECT_TRUE(logged(*w, s)) << s << "\n" << log(*w);
    if (*c.copy) EXPECT_TRUE(fs::exists(dir / "out" / c.copy)) << log(*w);
    else EXPECT_TRUE(fs::is_empty(dir / "out"));
    w->close();
  }
}

// The editor dialog's buttons speak Japanese as every other box does.
TEST_F(TabulonMain, TheEditorDialogButtonsAreJapanese) {
  auto w = show();
  auto* editor = child<Tselect_editor>(*w, "select_editor");
  EXPECT_EQ(plat::from_qstring(editor->OK->text()), "OK");
  EXPECT_EQ(plat::from_qstring(editor->Cancel->text()), "キャンセル");
  w->close();
}

}  // namespace
