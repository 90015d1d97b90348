/*
 * Builds the items of the impact report by pairing each kind with its text keys and ruid. The
 * kinds hand their keys to one shared constructor, which looks the texts up at once and stores the
 * results, so an item needs no lookup later.
 */
#include "Source/growth/ImpactReport/ImpactReportItemDO.h"

#include "Source/shell/KVLocalizationManager.h"

// allDeals picks one of the two titles; the help texts are the same in both cases. The keys are
// read only during construction, so a temporary Keys is enough.
ImpactReportItemDO::ImpactReportItemDO(std::int64_t count, bool allDeals, const Keys& keys)
    : ImpactReportItemDO(count, KVLocalizedString(allDeals ? keys.allDealsTitle : keys.dealTitle),
                         KVLocalizedString(keys.helpTitle), KVLocalizedString(keys.helpText), allDeals, keys.ruid) {}

// The total is taken as given, not added up from the three platform counts.
ImpactReportImpressionsKolvaneDO::ImpactReportImpressionsKolvaneDO(std::int64_t totalCount, std::int64_t emailCount,
                                                                   std::int64_t webCount, std::int64_t mobileCount,
                                                                   bool allDeals)
    : ImpactReportItemDO(totalCount, allDeals,
                         {"impactreport_seen_on_kolvane", "impactreport_seen_on_kolvane_deal",
                          "impactreport_tooltip_seen_on_kolvane_short", "impactreport_tooltip_seen_on_kolvane", kRuid}),
      emailCount_(emailCount),
      webCount_(webCount),
      mobileCount_(mobileCount) {}

// The screen registers its cell under this same kRuid, so sharing the constant keeps the two
// equal.
ImpactReportClicksKolvaneDO::ImpactReportClicksKolvaneDO(std::int64_t kolvaneCount, bool allDeals)
    : ImpactReportItemDO(kolvaneCount, allDeals,
                         {"impactreport_clicked", "impactreport_clicked_deal", "impactreport_tooltip_clicked_short",
                          "impactreport_tooltip_clicked", kRuid}) {}

// loadView registers cells for the two kRuid constants only, so a card with this ruid needs a
// registration of its own.
ImpactReportImpressionsFacebookDO::ImpactReportImpressionsFacebookDO(std::int64_t count, bool allDeals)
    : ImpactReportItemDO(count, allDeals,
                         {"impactreport_seen_on_facebook", "impactreport_seen_on_facebook_deal",
                          "impactreport_tooltip_seen_on_facebook_short", "impactreport_tooltip_seen_on_facebook",
                          "ruid_impressions_facebook"}) {}

ImpactReportImpressionsGoogleDO::ImpactReportImpressionsGoogleDO(std::int64_t count, bool allDeals)
    : ImpactReportItemDO(count, allDeals,
                         {"impactreport_seen_on_google", "impactreport_seen_on_google_deal",
                          "impactreport_tooltip_seen_on_google_short", "impactreport_tooltip_seen_on_google",
                          "ruid_impressions_google"}) {}

// The total is the sum of the three counts: 5, 3 and 2 give 10. The parts are kept beside it.
ImpactReportClicksSummaryDO::ImpactReportClicksSummaryDO(std::int64_t kolvaneCount, std::int64_t googleCount,
                                                         std::int64_t facebookCount, bool allDeals)
    : ImpactReportItemDO(kolvaneCount + googleCount + facebookCount, allDeals,
                         {"impactreport_clicked", "impactreport_clicked_deal", "impactreport_tooltip_clicked_short",
                          "impactreport_tooltip_clicked", "ruid_clicks_summary"}),
      kolvaneCount_(kolvaneCount),
      googleCount_(googleCount),
      facebookCount_(facebookCount) {}
