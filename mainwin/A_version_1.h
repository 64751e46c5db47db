// TA_version: the about box with the program's name, version and memory read-outs.
#pragma once
#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/system.h"

class QLabel;
class QPushButton;

class TA_version : public QDialog {
  Q_OBJECT
 public:
  using MemoryReader = std::function<bool(plat::MemoryStatus&)>;
  // FormCreate reads the memory status through `read` (the system's by default).
  explicit TA_version(QWidget* parent = nullptr, const MemoryReader& read = {});

  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;  // the opener fills it
  QPushButton* OKButton = nullptr;
  QLabel* total_mem = nullptr;
  QLabel* free_mem = nullptr;
  QLabel* v_free_mem = nullptr;

  // The opener's addresses: link labels (caption, CP932) under the memory read-outs, and the
  // home-page button's. Each opens with the desktop's handler; the button then closes the box.
  struct Link {
    std::string caption;
    std::filesystem::path target;
  };
  void set_links(const std::vector<Link>& links, const std::filesystem::path& home_page);
  std::vector<QLabel*> link_labels;
  QPushButton* HomePageButton = nullptr;

 private:
  QWidget* links_panel_ = nullptr;
  std::filesystem::path home_page_;
};
