// main() of the gui and gl tests: GoogleTest inside the program's own application object.
#include <gtest/gtest.h>

#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "platform/qt/app.h"
#include "tests/support/test_support.h"

namespace {
// A modal box would hang a test run: a box that no test scripted is a failure.
class UnexpectedBoxes : public plat::MessageBoxHandler {
 public:
  int show(const std::string& text, const std::string& caption, unsigned flags) override {
    ADD_FAILURE() << "unexpected message box [" << plat::cp932_to_utf8(caption) << "] "
                  << plat::cp932_to_utf8(text);
    return plat::default_answer(flags);
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The works that the windows make are not about memory: they are made whatever the machine
  // has free (the about box's figures come from a reader of its own).
  ::testing::AddGlobalTestEnvironment(new testing_support::AmpleMemory);
  plat::Application app(argc, argv);
  UnexpectedBoxes boxes;
  plat::MessageBoxHandler* prev = plat::set_message_box_handler(&boxes);
  int rc = RUN_ALL_TESTS();
  plat::set_message_box_handler(prev);
  return rc;
}
