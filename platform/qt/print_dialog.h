// Qt's print dialog as this program shows it: the texts Qt's own Japanese translation
// leaves in English (the pages field, double-sided printing, the properties' advanced
// page) in Japanese whatever the session's language.
#pragma once
#include <QPrintDialog>

namespace plat {

// Puts the Japanese texts on `dlg` and on the printer properties dialog it opens.
void japanese_print_texts(QPrintDialog& dlg);

}  // namespace plat
