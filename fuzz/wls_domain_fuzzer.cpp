// The files of a WebLogic domain home: config.xml, init-info/domain-info.xml,
// init-info/config-groups.xml and the data-source descriptors of config/jdbc. Every parser gets
// every input (each refuses a document of another kind by itself), then the finders and the
// password mask run over what was read.
#include "fuzz/input.h"
#include "introspection/wls/wls.h"

namespace {

void queryDomain(const wls::Domain& domain) {
  for (const wls::Server& server : domain.Server) {
    domain.FindClusterForServer(server.Name);
    domain.FindListenAddressForMachine(domain.FindMachineForServer(server.Name));
  }
  for (const wls::AppDeployment& deployment : domain.AppDeployment)
    domain.FindAppDeployment(deployment.Name);
  for (const wls::JdbcSystemResource& resource : domain.JdbcSystemResource)
    domain.FindDataSource(resource.Name);
  for (const wls::JmsSystemResource& resource : domain.JmsSystemResource)
    domain.FindJmsModuleFromFileDescriptor(resource.DescriptorFileName);
}

void queryDataSource(const wls::JdbcDataSource& dataSource) {
  dataSource.GetUsername();
  for (const wls::Property& property : dataSource.Property)
    wls::MaskClearTextPassword(property.Name, property.Value);
}

void queryConfigGroups(const wls::ConfigGroups& configGroups) {
  for (const wls::ServerGroup& group : configGroups.ServerGroup)
    configGroups.FindServerInServerGroup(group.Name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  std::string error;
  if (wls::Domain domain; wls::ParseDomain(text, domain, error)) queryDomain(domain);
  wls::DomainInfo domainInfo;
  wls::ParseDomainInfo(text, domainInfo, error);
  if (wls::ConfigGroups groups; wls::ParseConfigGroups(text, groups, error))
    queryConfigGroups(groups);
  if (wls::JdbcDataSource dataSource; wls::ParseJdbcDataSource(text, dataSource, error))
    queryDataSource(dataSource);
  return 0;
}
