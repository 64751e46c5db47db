// The files of a drop are named by the bytes of its URI list, also where they are not UTF-8.
#include "platform/qt/dropped_files.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSysInfo>
#include <string>
#include <vector>

namespace {

TEST(DroppedFiles, TheUriListsFileUrlsByteForByte) {
  const std::string host = QSysInfo::machineHostName().toStdString();
  struct Case {
    std::string list;
    std::vector<std::string> files;
  } cases[] = {
      {"file:///w/caf%E9.nc\r\n", {"/w/caf\xE9.nc"}},                 // Latin-1: not UTF-8
      {"file:///w/caf%C3%A9.nc\r\n", {"/w/caf\xC3\xA9.nc"}},
      {"file:///w/a%20b.nc\r\nfile:///w/c.nc", {"/w/a b.nc", "/w/c.nc"}},  // in the list's order
      {"# a comment\r\nhttp://h/x.nc\r\nfile:/w/d.nc\r\n", {"/w/d.nc"}},
      {"file://localhost/w/e.nc\r\nfile://other.example/w/f.nc\r\n", {"/w/e.nc"}},
      {"file://" + host + "/w/g.nc\n", {"/w/g.nc"}},                   // this machine
      {"file://nowhere\r\n\r\n", {}},
  };
  for (const Case& c : cases) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(c.list));
    std::vector<std::string> got;
    for (const auto& f : plat::dropped_files(mime)) got.push_back(f.native());
    EXPECT_EQ(got, c.files) << c.list;
  }
}

}  // namespace
