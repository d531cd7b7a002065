/*
 * Exercises the spec records' JSON reading and writing: each test reads text through Read, looks
 * at the fields, and compares Write or Encode output with exact compact text. The tests check that
 * output follows record order rather than text order, and that free trees get sorted keys with
 * '<', '&' and '>' escaped. They also check that empty optional texts drop out, that absent lists
 * become null, and that a wrong-kind field is reported while the rest is still read. For a
 * provider the server sent, an update must carry the received object with only the appended host
 * and login. Two tests work at the reader's depth limit inside RunOnSmallStack.
 */
#include "introspection/vorqstudio/spec/spec.h"

#include <gtest/gtest.h>

#include "core/testing.h"

namespace vorqstudio::spec {
namespace {

// Reads `text` and fails the test without stopping it when Read reports an error, printing that
// error; the record is returned as filled either way.
template <class Record>
Record ReadOk(std::string_view text) {
  Record record;
  std::string error;
  EXPECT_TRUE(Read(text, record, error)) << error;
  return record;
}

// The text lists property keys z before b and d before c, and the output lists b before z and c
// before d. The absent requirements come out as null, while the empty capabilities object stays {}
// and is not turned into null.
TEST(NodeTemplate, WritesFieldsInOrderFreeTreesSortedAndEmptyIdLeftOut) {
  auto nodeTemplate = ReadOk<NodeTemplate>(
      R"({"name":"n","type":"zqj.wls.Cluster","properties":{"z":{"_value":"1"},)"
      R"("b":{"y":{"_value":"<&>"},"a":[{"d":"1","c":"2"}]}},"capabilities":{}})");
  EXPECT_EQ(nodeTemplate.ID, "");
  EXPECT_EQ(Write(nodeTemplate),
            R"({"name":"n","type":"zqj.wls.Cluster","properties":{"b":{"a":[{"c":"2","d":"1"}],)"
            R"("y":{"_value":"\u003c\u0026\u003e"}},"z":{"_value":"1"}},)"
            R"("requirements":null,"capabilities":{}})");

  // With an ID set, "id" comes first. The 47 characters run through "typ": 1 for the brace, 19 for
  // "id" and its value, 17 for "name" and "renamed", and 10 for the commas, colons and ,"typ.
  nodeTemplate.ID = "zqj.wls.Cluster-1";
  nodeTemplate.SetName("renamed");
  EXPECT_EQ(nodeTemplate.GetName(), "renamed");
  EXPECT_EQ(Write(nodeTemplate).substr(0, 47),
            R"({"id":"zqj.wls.Cluster-1","name":"renamed","typ)");
}

// Later duplicates win at every level: name ends as "second", and within properties "log" keeps
// {"_value":"2"}.
TEST(NodeTemplate, RepeatedKeysKeepTheLaterValue) {
  auto nodeTemplate = ReadOk<NodeTemplate>(
      R"({"name":"first","properties":{"log":{"_value":"1"},"log":{"_value":"2"}},"name":"second"})");
  EXPECT_EQ(nodeTemplate.Name, "second");
  EXPECT_EQ(nodeTemplate.Properties, nlohmann::json::parse(R"({"log":{"_value":"2"}})"));
}

// A stylesheet of the user's own may write a blueprint as deep as the reader allows; five levels
// lead to the members of a node template.
TEST(NodeTemplate, FreeTreesNestedAsDeepAsTheReaderAllowsAreWrittenWithoutRecursion) {
  // deepArrays is `levels` opening brackets followed by as many closing ones; with levels of 3 it
  // would be "[[[]]]".
  const size_t levels = core::json::kMaxDepth - 5;
  const std::string deepArrays = std::string(levels, '[') + std::string(levels, ']');
  const std::string text =
      R"({"name":"b","description":"","initialVersion":{"versionNumber":"","versionNotes":"",)"
      R"("designState":"","serviceTemplate":{"nodeTemplates":{"zqj.wls.Cluster-1":{"name":"c",)"
      R"("type":"zqj.wls.Cluster","properties":)" +
      core::testing::NestedObjects(levels) + R"(,"requirements":)" + deepArrays +
      R"(,"capabilities":)" + core::testing::NestedObjects(levels) + "}}}}}";
  // The expected output is the input itself, so the text is already in record order with empty
  // strings present. Both Read and Write run inside RunOnSmallStack.
  core::testing::RunOnSmallStack([&] { EXPECT_EQ(Write(ReadOk<Blueprint>(text)), text); });
}

// "extra" is dropped. "NAME" and "DesignState" are matched without case, and the missing
// versionNotes is written as "". Node templates come out in std::map key order, so
// "zqj.def.Product-b" precedes "zqj.wls.Fmw-1" although it comes later in the text.
TEST(Blueprint, RoundTripDropsUnknownEnvelopeKeysAndMatchesKeysWithoutCase) {
  auto blueprint = ReadOk<Blueprint>(
      R"({"extra":1,"NAME":"soa","description":"d","initialVersion":{"versionNumber":"1",)"
      R"("DesignState":"DRAFT","serviceTemplate":{"nodeTemplates":{)"
      R"("zqj.wls.Fmw-1":{"name":"fmw","type":"zqj.wls.Fmw","properties":{}},)"
      R"("zqj.def.Product-b":{"id":"zqj.def.Product-b","name":"b","type":"zqj.def.Product"}}}}})");
  EXPECT_EQ(blueprint.Name, "soa");
  EXPECT_EQ(Write(blueprint),
            R"({"name":"soa","description":"d","initialVersion":{"versionNumber":"1",)"
            R"("versionNotes":"","designState":"DRAFT","serviceTemplate":{"nodeTemplates":{)"
            R"("zqj.def.Product-b":{"id":"zqj.def.Product-b","name":"b","type":"zqj.def.Product",)"
            R"("properties":null,"requirements":null,"capabilities":null},)"
            R"("zqj.wls.Fmw-1":{"name":"fmw","type":"zqj.wls.Fmw","properties":{},)"
            R"("requirements":null,"capabilities":null}}}}})");
  // A default blueprint writes every text as "" and nodeTemplates as null, because the optional
  // map is absent.
  EXPECT_EQ(Write(Blueprint{}),
            R"({"name":"","description":"","initialVersion":{"versionNumber":"",)"
            R"("versionNotes":"","designState":"","serviceTemplate":{"nodeTemplates":null}}})");
}

// In the text, "initialVersion" fills ModelInitialVersion, and blueprintVersion's "versionNumber"
// fills its Blueprint.ID. The output restores record order: name, description, initialVersion,
// environmentType, blueprint, infrastructureProviderSelection.
TEST(PlatformModel, IsWrittenInRecordOrderWhateverTheTextOrder) {
  auto model = ReadOk<PlatformModel>(
      R"({"blueprint":{"id":"bp-1"},"environmentType":{"id":"env"},"name":"m",)"
      R"("initialVersion":{"blueprintVersion":{"versionNumber":"3"},)"
      R"("serviceTemplate":{"nodeTemplates":{}}},"infrastructureProviderSelection":{"id":"ip"}})");
  EXPECT_EQ(model.ModelInitialVersion.Blueprint.ID, "3");
  EXPECT_EQ(Write(model),
            R"({"name":"m","description":"","initialVersion":{"versionNumber":"",)"
            R"("versionNotes":"","designState":"","blueprintVersion":{"versionNumber":"3"},)"
            R"("serviceTemplate":{"nodeTemplates":{}}},"environmentType":{"id":"env"},)"
            R"("blueprint":{"id":"bp-1"},"infrastructureProviderSelection":{"id":"ip"}})");
}

TEST(Read, RejectsTextThatIsNotJsonWholeAndReadsWrongKindsAsFarAsTheyGo) {
  Blueprint blueprint;
  std::string error;
  // The text is truncated, so nothing is filled and Name stays "" even though "name" came before
  // the break.
  EXPECT_FALSE(Read(R"({"name":"x",)", blueprint, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(blueprint.Name, "");

  Host host;
  // Only sshPort has the wrong kind. The exact error names it, SSHPort keeps 0, and the fields
  // before and after it are still read.
  EXPECT_FALSE(Read(R"({"sshPort":"22","id":"h1","hostName":"a1","configureAgentCredential":true})",
                    host, error));
  EXPECT_EQ(error, "json: cannot decode string into field sshPort of type int64");
  EXPECT_EQ(host.SSHPort, 0);
  EXPECT_EQ(host.ID, "h1");
  EXPECT_EQ(host.HostName, "a1");
  EXPECT_TRUE(host.ConfigureAgentCredential);

  PlatformModel model;
  // A top-level array fails for a record read from an object.
  EXPECT_FALSE(Read(R"([1])", model, error));
  // The bad "name" comes first, yet "description" after it is still read.
  EXPECT_FALSE(Read(R"({"name":{"a":1},"description":"kept"})", model, error));
  EXPECT_EQ(error, "json: cannot decode object into field name of type string");
  EXPECT_EQ(model.Description, "kept");
  // Top-level null is accepted as a successful read.
  EXPECT_TRUE(Read("null", model, error));
}

// Password and RunAsUserName are empty, so they are left out, while the empty KeyPair Ref is still
// written as {"id":""}. For Region, the empty ID is omitted, an empty vector is written as [], and
// absent lists are written as null.
TEST(ProviderRecords, OmitEmptyOptionalTextsAndWriteAbsentListsAsNull) {
  EXPECT_EQ(
      Write(SSHConnectionCredential{.UserName = "oracle", .Type = "VORQ_USER", .ID = "a-oracle"}),
      R"({"userName":"oracle","type":"VORQ_USER","id":"a-oracle","keyPair":{"id":""}})");
  EXPECT_EQ(Write(Region{.Name = "r", .KeyPairs = std::vector<KeyPair>{}}),
            R"({"name":"r","keyPairs":[],"sshConnectionCredentials":null,"hosts":null})");
  EXPECT_EQ(Write(Host{.SSHPort = 22, .ID = "a", .Environments = std::vector<Ref>{{"e"}}}),
            R"({"computeLogicalDefinition":{"id":""},"agentCredential":{"id":""},)"
            R"("configureAgentCredential":false,"sshPort":22,"id":"a","hostName":"",)"
            R"("environments":[{"id":"e"}]})");
}

// The first provider carries keys no record models ("custom", "zone", "os", and the "name" inside
// agentCredential), so the update test can show they survive. The second provider has no regions.
constexpr std::string_view kPayload =
    R"({"data":[{"id":"p1","name":"one","type":"PRE_EXISTING","custom":{"keep":[1,2.5]},)"
    R"("regions":[{"id":"r1","name":"east","zone":"z","hosts":[{"id":"a1","hostName":"a1",)"
    R"("sshPort":22,"os":"linux","agentCredential":{"id":"a1-oracle","name":"n"}}]}],)"
    R"("workspaces":[{"id":"w","status":"ok"}]},{"id":"p2","type":"OTHER"}],)"
    R"("meta":{"status":"OK","code":"200","timeStamp":"t"}})";

// SSHConnectionCredentials is missing from the text, so it stays nullopt rather than becoming an
// empty list; the same holds for p2's Regions.
TEST(ProviderPayload, ReadsProvidersRegionsHostsAndMeta) {
  auto payload = ReadOk<InfraStructureProviderPayload>(kPayload);
  ASSERT_TRUE(payload.Data);
  ASSERT_EQ(payload.Data->size(), 2u);
  const InfrastructureProvider& first = payload.Data->front();
  EXPECT_EQ(first.Type, "PRE_EXISTING");
  EXPECT_EQ(first.Workspaces->front(), (Workspace{.ID = "w", .Status = "ok"}));
  const Region& region = first.Regions->front();
  EXPECT_EQ(region.Hosts->front().AgentCredential.ID, "a1-oracle");
  EXPECT_EQ(region.Hosts->front().SSHPort, 22);
  EXPECT_FALSE(region.SSHConnectionCredentials);
  EXPECT_EQ(payload.Meta, (Meta{"OK", "200", "t"}));
  EXPECT_FALSE(payload.Data->back().Regions);
}

// The expected body is the received first provider with the encoded host pushed onto its hosts and
// a new one-element sshConnectionCredentials array. It therefore keeps custom, zone, os and the
// credential's name.
TEST(ProviderPayload, UpdateSendsTheProviderAsReceivedWithOnlyTheAdditions) {
  auto payload = ReadOk<InfraStructureProviderPayload>(kPayload);
  InfrastructureProvider provider = payload.Data->front();
  Host host{.SSHPort = 22, .ID = "a2", .HostName = "a2"};
  SSHConnectionCredential credential{.UserName = "oracle", .Type = "VORQ_USER", .ID = "a2-oracle"};
  ASSERT_TRUE(AppendToFirstRegion(provider, host, credential));

  EXPECT_EQ(provider.Regions->front().Hosts->size(), 2u);
  EXPECT_EQ(provider.Regions->front().SSHConnectionCredentials->front(), credential);
  core::json::Value expected = core::json::Parse(kPayload)["data"][0];
  expected["regions"][0]["hosts"].push_back(Encode(host));
  expected["regions"][0]["sshConnectionCredentials"] =
      core::json::Value::array({Encode(credential)});
  EXPECT_EQ(WriteForUpdate(provider), core::json::Dump(expected));

  // p2 has no region, so the append fails and the update is the received object unchanged.
  InfrastructureProvider withoutRegion = payload.Data->back();
  EXPECT_FALSE(AppendToFirstRegion(withoutRegion, host, credential));
  EXPECT_EQ(WriteForUpdate(withoutRegion), R"({"id":"p2","type":"OTHER"})");

  // A provider built here has a null Received, so its update body is just its own Write.
  InfrastructureProvider built{.ID = "p3", .Regions = std::vector<Region>{{}}};
  ASSERT_TRUE(AppendToFirstRegion(built, host, credential));
  EXPECT_EQ(WriteForUpdate(built), Write(built));
}

// Three levels lead to the members of a provider in the server's answer.
TEST(ProviderPayload, AProviderNestedAsDeepAsTheReaderAllowsIsSentBackWithoutRecursion) {
  // received ends with }]}; dropping those three characters leaves the region open after
  // "name":"east", and the additions follow in order: hosts, then sshConnectionCredentials, then
  // the closing }]}.
  const std::string received = R"({"id":"p1","type":"PRE_EXISTING","custom":)" +
                               core::testing::NestedObjects(core::json::kMaxDepth - 3) +
                               R"(,"regions":[{"name":"east"}]})";
  Host host{.ID = "a2", .HostName = "a2"};
  SSHConnectionCredential credential{.UserName = "oracle", .ID = "a2-oracle"};
  // Reading, appending and writing all run inside RunOnSmallStack, so the sent-back path is
  // covered at full depth too.
  core::testing::RunOnSmallStack([&] {
    auto payload = ReadOk<InfraStructureProviderPayload>(R"({"data":[)" + received + "]}");
    ASSERT_TRUE(AppendToFirstRegion(payload.Data->front(), host, credential));
    EXPECT_EQ(WriteForUpdate(payload.Data->front()),
              received.substr(0, received.size() - 3) + R"(,"hosts":[)" + Write(host) +
                  R"(],"sshConnectionCredentials":[)" + Write(credential) + "]}]}");
  });
}

}  // namespace
}  // namespace vorqstudio::spec
