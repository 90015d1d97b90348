/*
 * Styles the list of choices for a settings field and, for the tax field, adds a notice when the
 * choice changes. The base options controller supplies the rows, the selection and the navigation
 * back; the overrides here only restyle what it has set up, so they call it first.
 */
#include "Source/account/Settings/KVSettingsOptionsTableViewController.h"

#include "Source/account/Settings/KVSettingsProtocol.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/FormController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

void KVSettingsOptionsTableViewController::viewDidLoad() {
  ui::FormOptionsViewController::viewDidLoad();
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  if (auto table = tableView()) table->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
}

void KVSettingsOptionsTableViewController::configureCell(ui::TableViewCell& cell, int option, bool selected) {
  ui::FormOptionsViewController::configureCell(cell, option, selected);
  // Colour alone marks the current option, so both states set it explicitly and the accessory is
  // cleared for each row.
  cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell.textLabel()->setFont(UIFontRedemption1::MTBoldFontWithSize(13));
  cell.textLabel()->setTextColor(selected ? UIColorMerchant::MTGreenColor() : UIColorMerchant::MTDarkGrayColor());
}

void KVSettingsTaxesOptionsTableViewController::chooseOption(int option) {
  // With option 1 selected, choosing 1 only goes back; choosing 2 stores 2 under the field's key,
  // shows the alert and then goes back.
  if (selectedIndex() != option) {
    if (auto form = formController()) form->setValue(field().key, option);
    Alert::showAlertWithTitle(KVSettingsProtocol::localized("voucher_voucher_snap"),
                              KVSettingsProtocol::localized("settings_settings_tax_alert"),
                              KVSettingsProtocol::localized("general_general_dismiss"));
  }
  goBack();
}
