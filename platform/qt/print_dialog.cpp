#include "platform/qt/print_dialog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QApplication>

#include "platform/qt/qtext.h"

namespace plat {

namespace {

// Widgets of Qt's print dialogs by their object names, with the text each shows.
struct Named_text {
  const char* name;
  const char* text;
};

constexpr Named_text kPrint_texts[] = {
    {"duplex", "両面印刷"},
    {"noDuplex", "しない"},
    {"duplexLong", "長辺とじ"},
    {"duplexShort", "短辺とじ"},
    {"pagesRadioButton", "ページ指定"},
    {"printRange", "範囲"},  // "先頭のページ" [from] "末尾のページ" [to] did not fit, nor say it
};

constexpr Named_text kProperties_texts[] = {
    {"conflictsLabel", "設定に矛盾があります。直してください。"},
};

void set_text(QWidget* w, const char* cp932) {
  const QString t = to_qstring(cp932);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
}

template <std::size_t N>
void put_texts(QWidget& root, const Named_text (&texts)[N]) {
  for (const Named_text& n : texts)
    for (QWidget* w : root.findChildren<QWidget*>(QString::fromLatin1(n.name))) set_text(w, n.text);
}

// The properties dialog is made and shown modally from inside the print dialog, so its
// texts are put on it as it is shown.
class Properties_texts : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() &&
        o->inherits("QPrintPropertiesDialog")) {
      auto* w = static_cast<QWidget*>(o);
      put_texts(*w, kProperties_texts);
      if (auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabs")))
        for (int i = 0; i < tabs->count(); ++i)
          if (tabs->widget(i)->objectName() == QLatin1String("cupsPropertiesPage"))
            tabs->setTabText(i, to_qstring("詳細"));
    }
    return false;
  }
};

}  // namespace

void japanese_print_texts(QPrintDialog& dlg) {
  put_texts(dlg, kPrint_texts);
  if (auto* range = dlg.findChild<QGroupBox*>(QStringLiteral("gbPrintRange")))
    if (auto* to = range->findChild<QLabel*>(QStringLiteral("label_3"))) to->setText(to_qstring("～"));
  if (auto* pages = dlg.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit")))
    pages->setToolTip(to_qstring("ページまたは範囲をカンマで区切って指定します。範囲は2つの番号を"
                                 "ハイフンでつなぎます。例: 3,5-7,9 は 3, 5, 6, 7, 9 ページを印刷します。"));
  qApp->installEventFilter(new Properties_texts(&dlg));
}

}  // namespace plat
