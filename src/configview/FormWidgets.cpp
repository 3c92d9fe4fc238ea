/*
 * Builds and tracks the widgets of a settings page by FormControl. Create makes the widget for one
 * row and registers edit boxes and buttons in two maps, naming each after its control id. Fill and
 * Read then move texts and check states between those maps and FormValues, and SetEnabled serves
 * the header's EnableWhere. Radio buttons are grouped by page and set name, so sets of the same
 * name on different pages stay apart.
 */
#include "configview/FormWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "config/SettingsDialogForm.h"

namespace jetdesk {
namespace {

// Edit boxes keep at most this many characters, as a text of the configuration does.
constexpr int kLongestBoxText = 259;

// The line-section box gets a fixed name; every other control is named by its decimal id.
QString ObjectName(int id) {
  return id == kLineSectionBox ? QStringLiteral("EdLineSection") : QString::number(id);
}

}  // namespace

QWidget* FormWidgets::Create(const SettingRow& item, QWidget* parent) {
  const FormControl control = item.Control();
  switch (item.kind) {
    case ControlKind::kEdit:
    case ControlKind::kDigits:
    case ControlKind::kReadOnly:
    case ControlKind::kHidden: {
      auto* edit = new QLineEdit(parent);
      edit->setMaxLength(kLongestBoxText);
      if (item.kind == ControlKind::kDigits) {
        // Typed and pasted text alike: only the digits 0 to 9.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
      }
      // Read-only and hidden boxes are still registered, so Fill sets them and Read reports them.
      if (item.kind == ControlKind::kReadOnly) edit->setReadOnly(true);
      if (item.kind == ControlKind::kHidden) edit->hide();
      AddEdit(control, edit);
      return edit;
    }
    case ControlKind::kCheck: {
      auto* box = new QCheckBox(Utf8(item.text), parent);
      AddButton(control, box);
      return box;
    }
    case ControlKind::kRadio: {
      auto* radio = new QRadioButton(Utf8(item.text), parent);
      // The key joins page and set name, so equally named sets on different pages get separate
      // groups.
      const QString set = QString::number(item.page) + '/' + Utf8(item.radioSet);
      QButtonGroup*& group = radioSets_[set];
      // The first radio of a set creates the group, parented to `parent`; the map holds a
      // reference, so later radios of the set join it.
      if (group == nullptr) group = new QButtonGroup(parent);
      group->addButton(radio);
      AddButton(control, radio);
      return radio;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(Utf8(item.text), parent);
      // Not auto-default, so it does not become the dialog's default button on focus and Enter
      // does not press it.
      button->setAutoDefault(false);
      AddButton(control, button);
      return button;
    }
    case ControlKind::kHeading:
      // The label is returned but not registered, so Fill, Read and EnableWhere never touch it.
      return new QLabel(Utf8(item.label), parent);
  }
  // Reached only for a kind the switch does not name.
  return nullptr;
}

void FormWidgets::AddEdit(FormControl control, QLineEdit* edit) {
  edit->setObjectName(ObjectName(control.id));
  // Registering the same control again replaces the earlier widget in the map.
  edits_[control] = edit;
}

void FormWidgets::AddButton(FormControl control, QAbstractButton* button) {
  button->setObjectName(ObjectName(control.id));
  buttons_[control] = button;
}

QLineEdit* FormWidgets::Edit(FormControl control) const {
  const auto found = edits_.find(control);
  return found == edits_.end() ? nullptr : found->second;
}

QAbstractButton* FormWidgets::Button(FormControl control) const {
  const auto found = buttons_.find(control);
  return found == buttons_.end() ? nullptr : found->second;
}

void FormWidgets::Fill(const FormValues& values) {
  for (const auto& [control, text] : values.Texts()) {
    // Texts for controls without an edit box are skipped.
    if (QLineEdit* edit = Edit(control)) edit->setText(QString::fromStdString(text));
  }
  // Radio buttons are set one by one as the configuration says, even where it checks
  // two of a set.
  for (const auto& [name, group] : radioSets_) group->setExclusive(false);
  for (const auto& [control, checked] : values.Checks()) {
    if (QAbstractButton* button = Button(control)) button->setChecked(checked);
  }
  // Turning exclusivity back on unchecks nothing, so the states just set stay as they are.
  for (const auto& [name, group] : radioSets_) group->setExclusive(true);
}

FormValues FormWidgets::Read() const {
  FormValues values;
  for (const auto& [control, edit] : edits_) values.SetText(control, edit->text().toStdString());
  for (const auto& [control, button] : buttons_) {
    // Push buttons are not checkable, so only check boxes and radios reach the values.
    if (button->isCheckable()) values.SetChecked(control, button->isChecked());
  }
  return values;
}

void FormWidgets::SetEnabled(FormControl control, bool enabled) {
  if (QLineEdit* edit = Edit(control)) edit->setEnabled(enabled);
  if (QAbstractButton* button = Button(control)) button->setEnabled(enabled);
}

}  // namespace jetdesk
