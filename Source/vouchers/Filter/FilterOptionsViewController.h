/*
 * Declares the filter screen as the presenter's view, the table's data source and delegate, and
 * the listener of the section headers, all in one object. The presenter drives it through
 * updateView, the table pulls rows and headers from it, and taps go back to the presenter. The
 * state it adds is the index of the open section.
 */
#pragma once

#include <memory>
#include <optional>

#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/vouchers/Filter/FilterOptionsProtocols.h"
#include "Source/vouchers/Filter/FilterOptionsSectionHeaderView.h"
#include "platform/ui/TableView.h"

namespace ui {
// Naming the class is enough for the shared_ptr members below; code that uses the buttons includes
// the full header.
class BarButtonItem;
}

// The voucher filter: status, time range and campaigns as collapsible sections, one open at a
// time; choosing a value opens the next section. Close and Apply end it.
class FilterOptionsViewController : public MTModuleViewController<FilterOptionsPresenterProtocol>,
                                    public FilterOptionsViewProtocol,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public FilterOptionsSectionHeaderViewDelegate {
 public:
  // The page id under which tracking knows this screen.
  std::string className() const override { return "redemption.FilterOptionsViewController"; }
  // Creates the table that viewDidLoad then wires up, so an override must keep calling this one.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void updateView() override;
  void onClose();
  void onApply();
  void toggleExpandCollapseSection(long section) override;

  int numberOfSections(ui::TableView& table) override;
  int numberOfRows(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForHeader(ui::TableView& table, int section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath path) override;

  // Null until loadView has run; the two buttons below are null until viewDidLoad.
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::optional<long>& expandedSection() const { return expandedSection_; }
  const std::shared_ptr<ui::BarButtonItem>& closeButton() const { return closeButton_; }
  const std::shared_ptr<ui::BarButtonItem>& applyButton() const { return applyButton_; }

 private:
  std::shared_ptr<ui::TableView> tableView_;
  // A single optional index, so two sections can't be open at once; empty means all are closed. It
  // survives updateView, which reloads the table without touching it.
  std::optional<long> expandedSection_;
  std::shared_ptr<ui::BarButtonItem> closeButton_;
  std::shared_ptr<ui::BarButtonItem> applyButton_;
};
