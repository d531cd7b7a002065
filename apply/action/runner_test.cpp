#include "apply/bsu/bsu.h"

#include <gtest/gtest.h>

namespace action {
namespace {

TEST(Dispatch, SmartUpdateOnlyForTheWeblogicProductOfAnElevenHome) {
  struct Case {
    const char* nodeTemplateID;
    const char* version;
    bool smartUpdate;
  };
  const Case cases[] = {
      {"zqj.def.Product-weblogic", "11.1.1.7", true},  {"zqj.def.Product-weblogic", "11", true},
      {"zqj.def.Product-weblogic", "12.1.3", false},   {"zqj.def.Product-soa", "11.1.1.7", false},
      {"zqj.wls.Fmw-1", "11.1.1.7", false},            {"zqj.def.Product-WebLogic", "11.1.1.9", false},
      {"zqj.def.Product-weblogic", "1", false},        {"zqj.def.Product-weblogic", "", false},
      {"", "11.1.1.9", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bsu::UsesSmartUpdate(c.nodeTemplateID, c.version), c.smartUpdate) << c.nodeTemplateID << " " << c.version;
}

}  // namespace
}  // namespace action
