#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The configuration of one WebLogic domain home, read once per introspection and then queried by
// discovery and the generators. Values are texts exactly as they stand in the files; an absent
// element or attribute leaves the empty text or an empty list.
namespace wls {

struct AppDeployment {
  std::string Name;
  std::string SourcePath;
  std::string PlanPath;
  std::string PlanDir;
  std::string Target;  // comma-separated server and cluster names
};

struct Property {
  std::string Name;
  std::string Value;
};

// One data-source descriptor of config/jdbc.
struct JdbcDataSource {
  std::string File;  // file name, no directory
  std::string Name;
  std::vector<wls::Property> Property;  // jdbc-driver-params/properties/property
  std::string Url;                      // jdbc-driver-params/url

  // The value of the first driver property named exactly "user".
  std::string GetUsername() const;
};

struct JdbcSystemResource {
  std::string Name;
  std::string Target;
  std::optional<JdbcDataSource> Details;  // absent when no descriptor carries this name
};

struct JmsSystemResource {
  std::string Name;
  std::string DescriptorFileName;  // as config.xml names it, e.g. "jms/x-jms.xml"
};

struct Machine {
  std::string Name;
  std::string ListenAddress;  // node-manager/listen-address
};

struct Server {
  std::string Name;
  std::string Cluster;
  std::string Machine;
};

struct DomainTemplateRef {
  std::string Name;
  std::string Version;
  std::string Location;
  std::string Symbol;
};

struct InstallCompRef {
  std::string Version;
  std::string Symbol;
  std::string Product_home;
  std::string Name;
};

// The element is spelled "extention-template-ref" in the files.
struct ExtentionTemplateRef {
  std::string Version;
  std::string Location;
  std::string Symbol;
  std::string Name;
};

// init-info/domain-info.xml: the templates and installed components the domain was built from.
struct DomainInfo {
  wls::DomainTemplateRef DomainTemplateRef;
  std::vector<wls::InstallCompRef> InstallCompRef;
  std::string Javahome;
  std::string Appdir;
  std::string CamEnvironment;
  std::string IsManagedDomain;
  std::string Xmlns;
  std::string Mwhome;
  std::vector<wls::ExtentionTemplateRef> ExtentionTemplateRef;
  std::string MessagingType;
};

struct ConfigResource {
  std::string Name;
  std::string DefaultTargeting;
  std::string ManualTargeting;
};

struct Group {
  std::string Name;
  std::string DefaultTargeting;
  std::vector<ConfigResource> Library;
  std::vector<ConfigResource> WldfSystemResource;
  std::vector<ConfigResource> ShutdownClass;
  std::vector<ConfigResource> JdbcSystemResource;
  std::vector<ConfigResource> StartupClass;
  std::vector<ConfigResource> WorkManager;
  std::vector<ConfigResource> AppDeployment;
  std::vector<ConfigResource> JmsSystemResource;
};

struct ServerGroup {
  std::string Name;  // for instance "SOA-MGD-SVRS"
  std::string AdminServer;
  std::string Processed;
  std::string ServerName;  // the last server-name of the group
};

// init-info/config-groups.xml: server groups and the servers that belong to them.
struct ConfigGroups {
  std::vector<wls::Group> Group;
  std::vector<wls::ServerGroup> ServerGroup;
  std::vector<std::string> AppSvcGroup;
  std::vector<std::string> TargetServerGroup;

  // The server of the first server group named `serverGroupName`, or the empty text.
  std::string FindServerInServerGroup(std::string_view serverGroupName) const;
};

// The namespace of the WebLogic domain configuration, the only one the domain stylesheets read.
inline constexpr std::string_view kDomainNamespace = "http://xmlns.oracle.com/weblogic/domain";

// config/config.xml with the init-info files and the data-source descriptors attached.
struct Domain {
  std::string Namespace;  // of <domain>: kDomainNamespace, or empty when it has none
  std::string AdminServerName;
  std::string ConfigurationVersion;
  std::string DomainVersion;
  std::vector<wls::AppDeployment> AppDeployment;
  std::vector<wls::JdbcSystemResource> JdbcSystemResource;
  std::vector<wls::JmsSystemResource> JmsSystemResource;
  std::vector<wls::Machine> Machine;
  std::vector<wls::Server> Server;
  wls::DomainInfo DomainInfo;
  wls::ConfigGroups ConfigGroups;

  // Finders: exact, case-sensitive comparisons; the first match in document order wins; the empty
  // text or nullptr when nothing matches.
  std::string FindClusterForServer(std::string_view serverName) const;
  std::string FindMachineForServer(std::string_view serverName) const;
  std::string FindListenAddressForMachine(std::string_view machineName) const;
  const wls::JdbcSystemResource* FindDataSource(std::string_view dataSourceName) const;
  const wls::AppDeployment* FindAppDeployment(std::string_view appDeploymentName) const;
  const wls::JmsSystemResource* FindJmsModuleFromFileDescriptor(std::string_view fileName) const;
};

// Loaders. Paths are formed by appending to `domainHome` as given. Every failure prints its message
// on standard output and throws core::Exit{255}.
Domain LoadDomain(const std::string& domainHome);
DomainInfo LoadDomainInfo(const std::string& domainHome);
// A domain without init-info/config-groups.xml (every 11g domain) has empty config groups.
ConfigGroups LoadConfigGroups(const std::string& domainHome);

// Refuses, as LoadDomain refuses a file it cannot parse, a domain whose <domain> is in no
// namespace: the reader takes one, but the stylesheets would find nothing in it.
void RequireDomainNamespace(const Domain& domain);

// Parsers of the file texts behind the loaders; false and the parser's error on failure.
// ParseDomain also refuses a <domain> declared in a namespace other than kDomainNamespace (one in
// no namespace is read).
bool ParseDomain(std::string_view text, Domain& domain, std::string& error);
bool ParseDomainInfo(std::string_view text, DomainInfo& domainInfo, std::string& error);
bool ParseConfigGroups(std::string_view text, ConfigGroups& configGroups, std::string& error);
bool ParseJdbcDataSource(std::string_view text, JdbcDataSource& dataSource, std::string& error);

// A property value fit to be written into a generated document: a clear-text value of a property
// whose name contains "password" (in any letter case) becomes "?"; encrypted values ("{AES}...")
// and empty ones stay as they are.
std::string MaskClearTextPassword(std::string_view propertyName, std::string_view value);

}  // namespace wls
