#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/qt/print_dialog.h"
#include "tests/support/on_modal.h"
#include "tests/support/text_fit.h"

// Qt's print dialog on Qt's PDF printer, as it shows without any printer installed: every
// text, its options and its printer properties included, is Japanese and whole whatever
// the session's language (the tests run under LANG=C as well).
TEST(JapanesePrintTexts, EveryTextOfThePrintDialogIsJapaneseAndWhole) {
  QTemporaryDir dir;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
  QPrintDialog dlg(&printer);
  plat::japanese_print_texts(dlg);
  std::vector<std::string> faults{"print dialog not shown"};
  testing_support::on_modal_of<QPrintDialog>(&dlg, [&](QPrintDialog* d) {
    faults = testing_support::print_dialog_faults(*d);
    d->reject();
  });
  dlg.exec();
  for (const std::string& f : faults) ADD_FAILURE() << f;
}
