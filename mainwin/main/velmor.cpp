#include <QDir>

#include "common/debug_log.h"
#include "mainwin/velmor_1.h"
#include "platform/core/cp932.h"
#include "platform/qt/app.h"
#include "platform/qt/qtext.h"
#include "simulation/gl/gl_stat.h"

int main(int argc, char** argv) {
  plat::Application app(argc, argv);
  // The NC file is the first argument Qt leaves in argv. Its bytes name the file as they
  // stand: a name that is not UTF-8 (a Shift-JIS name copied from another system) would not
  // survive Qt's decoded copy of the arguments.
  Tgl_func GL_STAT;
  Tvelmor w(&GL_STAT);
  app.set_trap_handler([&w](const std::string& what) { w.on_app_exception(what); });
  for (int i = 2; i < argc; ++i)
    deb_log("velmor: argument ignored: " + plat::from_qstring(QString::fromLocal8Bit(argv[i])));
  if (argc > 1 && argv[1]) w.set_start_file(std::filesystem::path(argv[1]));
  w.show();
  return app.exec();
}
