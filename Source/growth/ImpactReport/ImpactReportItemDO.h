#pragma once

#include <cstdint>
#include <string>

// One figure of the impact report, with its texts (looked up once, when it is made) and the
// reuse identifier of the card that shows it.
class ImpactReportItemDO {
 public:
  ImpactReportItemDO(std::int64_t count, std::string title, std::string helpTitle, std::string helpText,
                     bool allDeals, std::string ruid)
      : count_(count),
        title_(std::move(title)),
        helpTitle_(std::move(helpTitle)),
        helpText_(std::move(helpText)),
        allDeals_(allDeals),
        ruid_(std::move(ruid)) {}
  virtual ~ImpactReportItemDO() = default;

  std::int64_t count() const { return count_; }
  const std::string& title() const { return title_; }
  const std::string& helpTitle() const { return helpTitle_; }
  const std::string& helpText() const { return helpText_; }
  bool allDeals() const { return allDeals_; }
  const std::string& ruid() const { return ruid_; }

 protected:
  // The texts of an item kind: the title key for all deals and for one deal, the help keys.
  struct Keys {
    const char* allDealsTitle;
    const char* dealTitle;
    const char* helpTitle;
    const char* helpText;
    const char* ruid;
  };
  ImpactReportItemDO(std::int64_t count, bool allDeals, const Keys& keys);

 private:
  std::int64_t count_;
  std::string title_;
  std::string helpTitle_;
  std::string helpText_;
  bool allDeals_;
  std::string ruid_;
};

// Views on the marketplace, split by platform.
class ImpactReportImpressionsKolvaneDO : public ImpactReportItemDO {
 public:
  static constexpr const char* kRuid = "ruid_impression_kolvane";
  ImpactReportImpressionsKolvaneDO(std::int64_t totalCount, std::int64_t emailCount, std::int64_t webCount,
                                   std::int64_t mobileCount, bool allDeals);
  std::int64_t emailCount() const { return emailCount_; }
  std::int64_t webCount() const { return webCount_; }
  std::int64_t mobileCount() const { return mobileCount_; }

 private:
  std::int64_t emailCount_;
  std::int64_t webCount_;
  std::int64_t mobileCount_;
};

// Clicks on the marketplace.
class ImpactReportClicksKolvaneDO : public ImpactReportItemDO {
 public:
  static constexpr const char* kRuid = "ruid_click";
  ImpactReportClicksKolvaneDO(std::int64_t kolvaneCount, bool allDeals);
  std::int64_t kolvaneCount() const { return count(); }
};

// The kinds below are defined with their texts; the report does not make them.
class ImpactReportImpressionsFacebookDO : public ImpactReportItemDO {
 public:
  ImpactReportImpressionsFacebookDO(std::int64_t count, bool allDeals);
};

class ImpactReportImpressionsGoogleDO : public ImpactReportItemDO {
 public:
  ImpactReportImpressionsGoogleDO(std::int64_t count, bool allDeals);
};

class ImpactReportClicksSummaryDO : public ImpactReportItemDO {
 public:
  ImpactReportClicksSummaryDO(std::int64_t kolvaneCount, std::int64_t googleCount, std::int64_t facebookCount,
                              bool allDeals);
  std::int64_t kolvaneCount() const { return kolvaneCount_; }
  std::int64_t googleCount() const { return googleCount_; }
  std::int64_t facebookCount() const { return facebookCount_; }

 private:
  std::int64_t kolvaneCount_;
  std::int64_t googleCount_;
  std::int64_t facebookCount_;
};
