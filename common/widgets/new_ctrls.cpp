/*
 * Implements the file-operation and file-drop components. Execute expands the wildcards in the
 * sources and hands each item to a Runner, whose aborted and cancelled flags are shared by every
 * item of one call; the return value is aborted. TFileDrop hooks a window by filtering both that
 * window and the whole application, so drags with local files over the window or any part inside
 * it arrive here. Dropped paths go through path_store_text and the drop point is mapped to the
 * hooked window before OnFileDrop runs. unhook restores the window's earlier acceptDrops setting.
 */
#include "common/widgets/new_ctrls.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <fnmatch.h>
#include <system_error>

#include "common/debug_log.h"
#include "common/text_file.h"
#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dropped_files.h"
#include "platform/qt/qtext.h"

namespace fs = std::filesystem;

// ---- TFileOpFlags -------------------------------------------------------------------------------

unsigned TFileOpFlags::shell_flags() const {
  // Each flag with its shell bit; fofWantMappingHandle is absent, so it adds nothing.
  static constexpr struct {
    TFileOpFlag flag;
    unsigned value;
  } kMap[] = {
      {fofMultiDestFiles, 0x1},    {fofConfirmMouse, 0x2},     {fofSilent, 0x4},
      {fofRenameOnCollision, 0x8}, {fofNoConfirmation, 0x10},  {fofAllowUndo, 0x40},
      {fofFilesOnly, 0x80},        {fofSimpleProgress, 0x100}, {fofNoConfirmMkdir, 0x200},
      {fofNoErrorUI, 0x400},
  };
  unsigned v = 0;
  for (const auto& m : kMap)
    if (has(m.flag)) v |= m.value;
  return v;
}

// ---- TFileOperation -----------------------------------------------------------------------------

namespace {

std::string cp932_path(const fs::path& p) { return plat::native_path_to_cp932(p.native()); }

// Only the last part is tested, so a "*" in a folder name is not a wildcard.
bool has_wildcard(const fs::path& p) {
  std::string n = p.filename().string();
  return n.find_first_of("*?") != std::string::npos;
}

// The names a source stands for: itself, or the matches of a wildcard in its last part
// ("*.*" matches every name), sorted; with files_only, folders are left out of a match.
std::vector<fs::path> expand(const fs::path& p, bool files_only) {
  // A plain source is returned even if missing; copy_or_move and remove then report it.
  if (!has_wildcard(p)) return {p};
  std::string pattern = p.filename().string();
  // fnmatch would make "*.*" require a dot, so a name like "README" would not match.
  if (pattern == "*.*") pattern = "*";
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  std::vector<fs::path> out;
  std::error_code ec;
  // A folder that cannot be read gives no matches. With no fnmatch flags, names starting with a
  // dot match "*" too.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    std::error_code ec2;
    // A separate error code keeps a failed check on one entry from ending the listing.
    if (files_only && fs::is_directory(it->path(), ec2)) continue;
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// "name (2).ext", "name (3).ext", ... the first that does not exist.
fs::path free_name(const fs::path& target) {
  // "a.txt" gives "a (2).txt"; "a.tar.gz" gives "a.tar (2).gz". symlink_status makes a dangling
  // link count as taken.
  std::string stem = target.stem().string(), ext = target.extension().string();
  std::error_code ec;
  for (int i = 2;; ++i) {
    fs::path c = target.parent_path() / (stem + " (" + std::to_string(i) + ")" + ext);
    if (!fs::exists(fs::symlink_status(c, ec))) return c;
  }
}

// Whether `p` is `folder` itself or lies somewhere below it.
bool is_within(const fs::path& p, const fs::path& folder) {
  std::error_code ec;
  // weakly_canonical resolves the existing part of a path, so a target that does not exist yet is
  // still compared.
  const fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  auto ai = a.begin();
  // Parts are compared whole, so "/ab" is not within "/a", but "/a/b/a" is within "/a".
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // the empty last part of a path ending in "/"
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// Per-call state: aborted is set by any failure or refusal; cancelled is set only by a Cancel
// answer, and only the copy and move loops stop on it.
class Runner {
 public:
  Runner(const TFileOpFlags& o) : opt_(o) {}

  bool aborted = false;
  bool cancelled = false;

  // The failure is always logged and the loop goes on with the next item.
  void fail(const fs::path& p, const std::string& why) {
    aborted = true;
    deb_log("TFileOperation.Execute: " + cp932_path(p) + " : " + why);
    if (!opt_.has(fofNoErrorUI))
      plat::message_box("ファイル操作ができませんでした : " + cp932_path(p), "",
                        plat::MB_OK | plat::MB_ICONSTOP);
  }

  // Decides what happens to an existing target; false skips the source.
  bool resolve_collision(const fs::path& src, fs::path& target, bool& overwrite) {
    std::error_code ec;
    overwrite = false;
    // symlink_status makes a dangling link at the target count as existing.
    if (!fs::exists(fs::symlink_status(target, ec))) return true;
    // Renaming wins before the same-file check or any prompt.
    if (opt_.has(fofRenameOnCollision)) {
      target = free_name(target);
      return true;
    }
    // Checked before the prompt, so the user is never asked to overwrite a file with itself.
    if (fs::equivalent(src, target, ec)) {
      fail(src, "source and target are the same");
      return false;
    }
    if (!opt_.has(fofNoConfirmation)) {
      int a = plat::message_box(cp932_path(target) + " は既に存在します。上書きしますか？", "",
                                plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
      if (a == plat::IDCANCEL) {
        aborted = cancelled = true;
        return false;
      }
      // No skips this source and marks the call as aborted, but later sources still run.
      if (a != plat::IDYES) {
        aborted = true;
        return false;
      }
    }
    overwrite = true;
    return true;
  }

  void copy_or_move(bool move, const fs::path& src, fs::path target) {
    std::error_code ec;
    // A dangling symlink source still exists here and is copied as a link.
    if (!fs::exists(fs::symlink_status(src, ec))) return fail(src, "not found");
    // A folder copied into itself would be copied again and again into the new copy.
    if (fs::is_directory(fs::symlink_status(src, ec)) && is_within(target, src))
      return fail(src, "the target lies inside the source");
    bool overwrite = false;
    if (!resolve_collision(src, target, overwrite)) return;
    const bool src_dir = fs::is_directory(src, ec);
    // Overwrite is refused when one is a folder and the other a file.
    if (overwrite && fs::is_directory(target, ec) != src_dir)
      return fail(target, "a file and a folder of the same name");
    // Errors are ignored here; a missing parent shows up in rename or copy.
    if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
    if (move) {
      // An existing file is removed first; the error is dropped, and a folder target is left for
      // the merge below.
      if (overwrite && !src_dir) fs::remove(target, ec);
      ec.clear();
      fs::rename(src, target, ec);
      if (!ec) return;
      // These errors fall through to copy and delete, which can cross file systems and merge into
      // an existing folder.
      if (ec != std::errc::cross_device_link && ec != std::errc::directory_not_empty &&
          ec != std::errc::file_exists)
        return fail(src, ec.message());
      ec.clear();  // another file system, or a folder merged into an existing one
    }
    // Links are copied as links; existing files are overwritten only once the overwrite was
    // allowed.
    auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    if (overwrite) options |= fs::copy_options::overwrite_existing;
    fs::copy(src, target, options, ec);
    if (ec) return fail(src, ec.message());
    // The source goes only after the whole copy succeeded.
    if (move) {
      fs::remove_all(src, ec);
      if (ec) fail(src, ec.message());
    }
  }

  void remove(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return fail(p, "not found");
    // fofAllowUndo is in the default Options, so deletion goes to the trash unless it is excluded.
    if (opt_.has(fofAllowUndo)) {
      if (!QFile::moveToTrash(plat::path_to_qstring(p))) fail(p, "cannot move to the trash");
      return;
    }
    // Deletes permanently, a folder with all it holds.
    fs::remove_all(p, ec);
    if (ec) fail(p, ec.message());
  }

 private:
  TFileOpFlags opt_;
};

}  // namespace

bool TFileOperation::Execute(TFileOpCode op) { return Execute(op, from_, to_); }

bool TFileOperation::Execute(TFileOpCode op, const PathList& from, const PathList& to) {
  Runner run(Options);
  const bool files_only = Options.has(fofFilesOnly);
  // Nothing to do still returns true.
  if (from.empty()) return true;
  switch (op) {
    case foDelete: {
      std::vector<fs::path> all;
      for (const auto& f : from)
        for (auto& p : expand(f, files_only)) all.push_back(p);
      if (all.empty()) return true;
      if (!Options.has(fofNoConfirmation)) {
        // One item is named; several are counted.
        std::string q = all.size() == 1
                            ? cp932_path(all[0].filename()) + " を削除しますか？"
                            : std::to_string(all.size()) + " 個の項目を削除しますか？";
        // Any answer but Yes returns true without deleting.
        if (plat::message_box(q, "", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
          return true;
      }
      for (const auto& p : all) run.remove(p);
      return run.aborted;
    }
    case foRename: {
      // The lists must pair one to one, else nothing is renamed; wildcards are not expanded here.
      if (to.size() != from.size()) return true;
      for (std::size_t i = 0; i < from.size(); ++i) {
        std::error_code ec;
        fs::path target = to[i];
        // A bare name stays in the source's folder: "/d/a.txt" with "b.txt" becomes "/d/b.txt".
        if (target.parent_path().empty()) target = from[i].parent_path() / target;
        // Rename never overwrites and never asks.
        if (fs::exists(fs::symlink_status(target, ec))) {
          run.fail(target, "exists");
          continue;
        }
        fs::rename(from[i], target, ec);
        if (ec) run.fail(from[i], ec.message());
      }
      return run.aborted;
    }
    case foCopy:
    case foMove: {
      const bool move = op == foMove;
      if (to.empty()) return true;
      if (Options.has(fofMultiDestFiles)) {
        if (to.size() != from.size()) return true;
        // Each from[i] goes with to[i]; a Cancel stops both loops.
        for (std::size_t i = 0; i < from.size() && !run.cancelled; ++i) {
          std::error_code ec;
          for (auto& p : expand(from[i], files_only)) {
            // An existing folder as to[i], or a wildcard source, takes each match under its own
            // name; otherwise to[i] is the exact new name.
            fs::path t = fs::is_directory(to[i], ec) || has_wildcard(from[i]) ? to[i] / p.filename()
                                                                             : to[i];
            run.copy_or_move(move, p, t);
            if (run.cancelled) break;
          }
        }
        return run.aborted;
      }
      std::vector<fs::path> all;
      bool wild = false;
      for (const auto& f : from) {
        wild = wild || has_wildcard(f);
        for (auto& p : expand(f, files_only)) all.push_back(p);
      }
      std::error_code ec;
      // Only the first destination is used.
      const fs::path& dest = to[0];
      // One file "a.txt" to "/x/b.txt", which is no folder, becomes "/x/b.txt"; two files make
      // "/x/b.txt" a folder holding both.
      const bool into = all.size() > 1 || wild || fs::is_directory(dest, ec);
      if (into) fs::create_directories(dest, ec);
      for (const auto& p : all) {
        run.copy_or_move(move, p, into ? dest / p.filename() : dest);
        if (run.cancelled) break;
      }
      return run.aborted;
    }
  }
  // An unknown code counts as not done.
  return true;
}

// ---- TFileDrop ----------------------------------------------------------------------------------

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

// Unhooking restores the window's drop setting and removes both event filters.
TFileDrop::~TFileDrop() { unhook(); }

// A set control was already hooked by SetControl.
void TFileDrop::Loaded() {
  if (!control_) hook();
}

void TFileDrop::SetAccept(bool on) {
  if (on == accept_) return;
  accept_ = on;
  // Without a hooked window the setting takes effect at the next hook.
  if (hooked_) hooked_->setAcceptDrops(on);
}

void TFileDrop::SetControl(QWidget* w) {
  // The old window is released and the old control's destroyed connection dropped before the new
  // one is taken.
  unhook();
  if (control_gone_) disconnect(control_gone_);
  control_ = w;
  if (w) {
    control_gone_ = connect(w, &QObject::destroyed, this, [this] {
      control_ = nullptr;
      // After its control is destroyed, drops stay refused until SetAccept(true) is called.
      accept_ = false;
      hooked_ = nullptr;
    });
  }
  hook();
}

void TFileDrop::hook() {
  // The control itself is hooked; without one, the owner's top-level window is.
  QWidget* w = control_;
  if (!w) {
    auto* owner = qobject_cast<QWidget*>(parent());
    if (!owner) {
      deb_log("Invalidate Window Handle in FileDrop");
      return;
    }
    w = owner->window();
  }
  hooked_ = w;
  // Saved so that unhook can put it back.
  hooked_accepted_drops_ = w->acceptDrops();
  w->installEventFilter(this);
  w->setAcceptDrops(accept_);
  // The window's children (edit rows, a native GL window) would take a drop on them as
  // text or lose it: the application's filter gives every drop on the window to this one.
  if (qApp) qApp->installEventFilter(this);
}

void TFileDrop::unhook() {
  // With nothing hooked there is nothing to undo.
  if (!hooked_) return;
  hooked_->removeEventFilter(this);
  if (qApp) qApp->removeEventFilter(this);
  hooked_->setAcceptDrops(hooked_accepted_drops_);
  hooked_ = nullptr;
}

namespace {
bool has_local_files(const QMimeData* m) {
  // One local file among other URLs is enough to accept the drag.
  if (!m || !m->hasUrls()) return false;
  for (const QUrl& u : m->urls())
    if (u.isLocalFile()) return true;
  return false;
}
}  // namespace

// Whether `obj` is the hooked window, one of its widgets or a native window inside it (not
// the window's own platform window, which hands its drops to the widgets).
bool TFileDrop::on_hooked(QObject* obj) const {
  if (!hooked_ || !obj) return false;
  if (obj == hooked_) return true;
  if (obj->isWidgetType()) return hooked_->isAncestorOf(static_cast<QWidget*>(obj));
  auto* win = qobject_cast<QWindow*>(obj);
  // The hooked window's own platform window and widget windows are left out, so one drop is not
  // handled twice.
  if (!win || win == hooked_->windowHandle() || obj->inherits("QWidgetWindow")) return false;
  while (win->parent()) win = win->parent();
  return win == hooked_->windowHandle();
}

bool TFileDrop::eventFilter(QObject* obj, QEvent* ev) {
  const QEvent::Type t = ev->type();
  // Other events pass through untouched.
  if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
  if (!on_hooked(obj)) return false;
  switch (t) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(ev);
      // Returning false lets the widget under the cursor handle the drag as usual.
      if (!accept_ || !has_local_files(e->mimeData())) return false;
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(ev);
      if (!accept_ || !has_local_files(e->mimeData())) return false;
      e->acceptProposedAction();
      // Without a handler the drop is still accepted and consumed.
      if (!OnFileDrop) return true;
      std::vector<std::string> files;
      // CP932, or the file system's own bytes where CP932 cannot hold the name.
      for (const auto& f : plat::dropped_files(*e->mimeData())) files.push_back(path_store_text(f));
      if (files.empty()) return true;
      // The position is in obj's coordinates; a widget maps directly, and a native window maps
      // through screen coordinates.
      QPoint p = e->position().toPoint();
      if (obj != hooked_) {
        if (obj->isWidgetType()) p = static_cast<QWidget*>(obj)->mapTo(hooked_, p);
        else if (auto* win = qobject_cast<QWindow*>(obj)) p = hooked_->mapFromGlobal(win->mapToGlobal(p));
      }
      OnFileDrop(*this, static_cast<int>(files.size()), files, p.x(), p.y());
      return true;
    }
    default:
      return false;
  }
}
