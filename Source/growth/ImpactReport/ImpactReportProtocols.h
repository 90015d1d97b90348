/*
 * Sets the contracts between the parts of the impact report. The view tells the presenter when it
 * is ready; requests go out for one deal or for all deals, and their outcome comes back as a
 * report or an error. Results travel as shared pointers, and the data manager answers through a
 * completion.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/growth/ImpactReport/ImpactReportDO.h"
#include "Source/shell/module/MTAbstractError.h"

// A forward declaration is enough, as only shared pointers to it are passed here.
class KVImpactReport;

// The tabs of the report.
enum class ImpactReportTimeSlot : int { day = 0, week = 1, month = 2, count = 3 };

class ImpactReportViewProtocol {
 public:
  virtual ~ImpactReportViewProtocol() = default;
  virtual void showLoading(bool loading) = 0;
  virtual void updateViewWithDO(const std::shared_ptr<ImpactReportDO>& report) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};

class ImpactReportPresenterProtocol {
 public:
  virtual ~ImpactReportPresenterProtocol() = default;
  virtual void eventViewReady() = 0;
  // Index of the segment selected at the start; 0 to 2 match the slots above.
  virtual int defaultTab() const = 0;
  virtual void setDefaultTab(int tab) = 0;
};

class ImpactReportInteractorOutputProtocol {
 public:
  virtual ~ImpactReportInteractorOutputProtocol() = default;
  virtual void didRequestImpactReport(const std::shared_ptr<ImpactReportDO>& report) = 0;
  virtual void didFailRequestImpactReport(const MTAbstractError& error) = 0;
};

class ImpactReportInteractorInputProtocol {
 public:
  virtual ~ImpactReportInteractorInputProtocol() = default;
  virtual void requestDealImpactReportWithDealUUID(const std::optional<std::string>& dealUUID) = 0;
  virtual void requestAllDealsImpactReport() = 0;
};

class ImpactReportDataManagerProtocol {
 public:
  using Completion = std::function<void(const std::shared_ptr<KVImpactReport>& report,
                                        const std::optional<foundation::DomainError>& error)>;
  virtual ~ImpactReportDataManagerProtocol() = default;
  virtual void getDealImpactReport(const std::string& dealUUID, Completion completion) = 0;
  virtual void getAllDealslImpactReport(Completion completion) = 0;
};
