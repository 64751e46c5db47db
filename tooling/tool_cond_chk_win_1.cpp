/*
 * Builds the dialog for the tool-check NC output parameters: a grid of numbered steps, each a
 * caption beside a row of fields and fixed code texts, above the output and cancel buttons.
 * set_params fills the fields from a parameter record, and params reads them back as the strings
 * shown, with no checking. The X field drives Label19: each text change, each set_params and each
 * show rewrite it through tool_check_return_label. set_origin_texts only replaces the three origin
 * labels with texts the caller computes; params never reads them.
 */
#include "tooling/tool_cond_chk_win_1.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/widgets/text_room.h"
#include "platform/qt/qtext.h"

using plat::from_qstring;
using plat::to_qstring;

namespace {

QLabel* text_label(QWidget* parent, const char* text) {
  return new QLabel(to_qstring(text), parent);
}

// A field at least `width` wide and wide enough for `sample` in its font.
QLineEdit* edit(QWidget* parent, const char* name, int width, const char* sample) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  // Taking the larger of the two means a large font widens the field to fit the sample instead of
  // clipping it, while a small font still gets the given minimum.
  e->setFixedWidth(std::max(width, field_width_for(*e, QString::fromLatin1(sample))));
  return e;
}

// The longest texts the fields are meant for: a row of codes, and a number.
constexpr const char* kCodes = "G90G00G17G40G54";
constexpr const char* kNumber = "-99999.999";

}  // namespace

TTOOL_COND_CHK_win::TTOOL_COND_CHK_win(QWidget* parent) : QDialog(parent) {
  setObjectName(u"TOOL_COND_CHK_win"_qs);
  setWindowTitle(to_qstring("工具チェックデータの出力パラメータ設定"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Fields for code rows get at least 160 pixels and room for kCodes; number fields get 80 pixels
  // and room for kNumber.
  ED_0_PRE_M6 = edit(this, "ED_0_PRE_M6", 160, kCodes);
  ED_1_M6 = edit(this, "ED_1_M6", 80, kNumber);
  ED_2_INIT = edit(this, "ED_2_INIT", 160, kCodes);
  ED_3_X = edit(this, "ED_3_X", 80, kNumber);
  ED_4_Y = edit(this, "ED_4_Y", 80, kNumber);
  ED_5_Z = edit(this, "ED_5_Z", 80, kNumber);
  ED_6_F = edit(this, "ED_6_F", 80, kNumber);
  ED_7_O_NUM = edit(this, "ED_7_O_NUM", 80, kNumber);
  chk_No_Name = new QCheckBox(to_qstring("工具名出力無し"), this);
  chk_No_Name->setObjectName(u"chk_No_Name"_qs);
  Label19 = new QLabel(this);
  Label19->setObjectName(u"Label19"_qs);
  // Room for a long X, so the dialog does not change its size while X is typed.
  Label19->setMinimumWidth(Label19->fontMetrics().horizontalAdvance(
      to_qstring(tool_check_return_label("-99999.999"))));
  Button1 = new QPushButton(to_qstring("チェックデータを出力する"), this);
  Button1->setObjectName(u"Button1"_qs);
  // Enter in any field outputs the data; Cancel has autoDefault off, so giving it the focus does
  // not make Enter cancel.
  Button1->setDefault(true);
  Button2 = new QPushButton(to_qstring("キャンセル"), this);
  Button2->setObjectName(u"Button2"_qs);
  Button2->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Keeps Label19 in step with every keystroke in X, not only on commit.
  connect(ED_3_X, &QLineEdit::textChanged, this, [this] { ED_3_XChange(); });

  auto* g = new QGridLayout;
  g->setHorizontalSpacing(6);
  int row = 0;
  // step puts a caption in column 0 of the current row without advancing; line fills column 1 and
  // then advances. A line with no step before it is therefore a continuation row with an empty
  // caption cell, as for the Z note and the step-7 rows.
  auto step = [&](const char* caption) { g->addWidget(text_label(this, caption), row, 0); };
  auto line = [&](std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    for (QWidget* w : ws) h->addWidget(w);
    h->addStretch(1);
    g->addLayout(h, row, 1);
    ++row;
  };
  step("① 工具交換直前コード");
  line({ED_0_PRE_M6});
  step("② 工具交換");
  line({text_label(this, "T??"), ED_1_M6});
  step("③ 開始原点に移動");
  Label_origin = text_label(this, "X0Y0Z100.");
  Label_origin->setObjectName(u"Label_origin"_qs);
  line({ED_2_INIT, Label_origin});
  step("④ 左手前位置に移動");
  line({text_label(this, "G90G00 X"), ED_3_X, text_label(this, "Y"), ED_4_Y});
  step("⑤ Z オフセットのチェック");
  line({text_label(this, "G90G00G43 Z"), ED_5_Z, text_label(this, "H??")});
  line({text_label(this, "↑ Z 値は Velmor 工具チェック専\n   用ジグの高さ +0.02mm を目安に\n"
                         "   設定してください。")});
  auto* jig = new QLabel(to_qstring("⑥ ここで専用ジグが入ればOK"), this);
  jig->setFrameShape(QFrame::Panel);
  jig->setFrameShadow(QFrame::Sunken);
  jig->setMargin(4);
  // The jig notice spans both columns and advances the row itself, because it is not placed
  // through line.
  g->addWidget(jig, row++, 0, 1, 2);
  step("⑦ カッター径チェック");
  line({text_label(this, "D コードの無いとき"), text_label(this, "G90G00 X-カッタ半径")});
  line({text_label(this, "D コードのあるとき"),
        text_label(this, "G90G01G41 ④X+カッタ直径 J1 D?? F"), ED_6_F});
  line({text_label(this, "G90G03 I-カッタ直径")});
  line({Label19});
  step("⑧ 原点にバック");
  Label_back_z = text_label(this, "G90G00 Z100.");
  Label_back_z->setObjectName(u"Label_back_z"_qs);
  Label_back_xy = text_label(this, "G90G00 X0Y0");
  Label_back_xy->setObjectName(u"Label_back_xy"_qs);
  line({Label_back_z, Label_back_xy});
  step("出力O番号");
  line({ED_7_O_NUM, chk_No_Name});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(g);
  lay->addLayout(buttons);
  // A fixed size constraint makes the dialog follow the layout's size hint and stops the user from
  // resizing it. Together with Label19's minimum width, this keeps the dialog from jumping while X
  // is typed.
  lay->setSizeConstraint(QLayout::SetFixedSize);
  // Starts from a default-constructed record, so every field has a text and Label19 gets its first
  // text before the caller sets anything.
  set_params(TTOOL_CHECK_PARAMS{});
}

void TTOOL_COND_CHK_win::set_params(const TTOOL_CHECK_PARAMS& p) {
  ED_0_PRE_M6->setText(to_qstring(p.pre_m6));
  ED_1_M6->setText(to_qstring(p.m6));
  ED_2_INIT->setText(to_qstring(p.init));
  ED_3_X->setText(to_qstring(p.x));
  ED_4_Y->setText(to_qstring(p.y));
  ED_5_Z->setText(to_qstring(p.z));
  ED_6_F->setText(to_qstring(p.f));
  ED_7_O_NUM->setText(to_qstring(p.o_num));
  chk_No_Name->setChecked(p.no_name);
  // setText emits textChanged only when the text differs, so the label is refreshed explicitly for
  // the case where X was already this value.
  ED_3_XChange();
}

TTOOL_CHECK_PARAMS TTOOL_COND_CHK_win::params() const {
  TTOOL_CHECK_PARAMS p;
  p.pre_m6 = from_qstring(ED_0_PRE_M6->text());
  p.m6 = from_qstring(ED_1_M6->text());
  p.init = from_qstring(ED_2_INIT->text());
  p.x = from_qstring(ED_3_X->text());
  p.y = from_qstring(ED_4_Y->text());
  p.z = from_qstring(ED_5_Z->text());
  p.f = from_qstring(ED_6_F->text());
  p.o_num = from_qstring(ED_7_O_NUM->text());
  p.no_name = chk_No_Name->isChecked();
  return p;
}

// Only the labels change; these texts take no part in params.
void TTOOL_COND_CHK_win::set_origin_texts(const std::string& origin, const std::string& back_z,
                                          const std::string& back_xy) {
  Label_origin->setText(to_qstring(origin));
  Label_back_z->setText(to_qstring(back_z));
  Label_back_xy->setText(to_qstring(back_xy));
}

// The base class handles the show first; Label19 is then recomputed from the X text as it is at
// each showing.
void TTOOL_COND_CHK_win::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ED_3_XChange();
}

void TTOOL_COND_CHK_win::ED_3_XChange() {
  // The label is built from the raw X text exactly as typed, even when it is not a number.
  Label19->setText(to_qstring(tool_check_return_label(from_qstring(ED_3_X->text()))));
}
