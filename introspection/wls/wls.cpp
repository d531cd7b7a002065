/*
 * Reads a domain home's config.xml, its two init-info files and its config/jdbc descriptors into
 * the Domain records, and answers lookups on them. Each Parse function turns one file's text into
 * a record through the XML helpers and reports failure through its error text. Each Load function
 * reads a file, runs its parser and, on any failure, prints a message and throws core::Exit{255}
 * through fail. LoadDomain runs the whole read: config.xml, then domain-info.xml, then
 * config-groups.xml when present, then each descriptor, which is attached to the
 * JdbcSystemResource of the same name. The finders scan one vector linearly and return the first
 * exact match.
 */
#include "introspection/wls/wls.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "introspection/wls/xml.h"

namespace wls {

namespace {

// Each decoder fills its record by aggregate initialisation, so the order of the texts must follow
// the field order of the struct in wls.h. LastText takes the text of the last matching child, as
// ServerName's use shows.
AppDeployment decodeAppDeployment(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "source-path"),
          LastText(element, "plan-path"), LastText(element, "plan-dir"),
          LastText(element, "target")};
}

// Details starts empty; attachDataSources fills it later from a config/jdbc descriptor whose
// <name> equals this resource's name.
JdbcSystemResource decodeJdbcSystemResource(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "target"), std::nullopt};
}

JmsSystemResource decodeJmsSystemResource(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "descriptor-file-name")};
}

Machine decodeMachine(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "node-manager/listen-address")};
}

Server decodeServer(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "cluster"), LastText(element, "machine")};
}

Property decodeProperty(pugi::xml_node element) {
  return {LastText(element, "name"), LastText(element, "value")};
}

// These references are read from attributes, not from child elements. The value order follows
// InstallCompRef's fields, which differ from DomainTemplateRef's order below.
InstallCompRef decodeInstallCompRef(pugi::xml_node element) {
  return {Attribute(element, "version"), Attribute(element, "symbol"),
          Attribute(element, "product_home"), Attribute(element, "name")};
}

ExtentionTemplateRef decodeExtentionTemplateRef(pugi::xml_node element) {
  return {Attribute(element, "version"), Attribute(element, "location"),
          Attribute(element, "symbol"), Attribute(element, "name")};
}

DomainTemplateRef decodeDomainTemplateRef(pugi::xml_node element) {
  return {Attribute(element, "name"), Attribute(element, "version"), Attribute(element, "location"),
          Attribute(element, "symbol")};
}

ConfigResource decodeConfigResource(pugi::xml_node element) {
  return {Attribute(element, "name"), Attribute(element, "default-targeting"),
          Attribute(element, "manual-targeting")};
}

Group decodeGroup(pugi::xml_node element) {
  // Each list collects the group's children of one element name; a kind the group does not mention
  // gives an empty list.
  auto resources = [&](std::string_view name) {
    return Records(element, name, decodeConfigResource);
  };
  return {Attribute(element, "name"),  Attribute(element, "default-targeting"),
          resources("library"),        resources("wldf-system-resource"),
          resources("shutdown-class"), resources("jdbc-system-resource"),
          resources("startup-class"),  resources("work-manager"),
          resources("app-deployment"), resources("jms-system-resource")};
}

ServerGroup decodeServerGroup(pugi::xml_node element) {
  // ServerName keeps only the last server-name child, so a group listing several servers reports
  // just its last one.
  return {Attribute(element, "name"), Attribute(element, "admin-server"),
          Attribute(element, "processed"), LastText(element, "server-name")};
}

template <class Record>
const Record* findByName(const std::vector<Record>& records, std::string_view name) {
  // This is a linear search on the Name field. The pointer returned points into the vector and
  // stays valid only while that vector is neither resized nor destroyed.
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const Record& record) { return record.Name == name; });
  return it == records.end() ? nullptr : &*it;
}

[[noreturn]] void fail(const std::string& message) {
  // The message is printed as given, so callers add any line break it needs. The throw then ends
  // the run with status 255.
  core::Print(message);
  throw core::Exit{255};
}

std::string readOrFail(const std::string& path, const std::string& messagePrefix) {
  std::string content, error;
  // A read failure prints the prefix and the reader's error with no trailing line break, e.g.
  // "Error reading file: open <path>: no such file or directory".
  if (!core::ReadFile(path, content, error)) fail(messagePrefix + error);
  return content;
}

template <class Record, class Parse>
Record parseOrFail(std::string_view text, Parse parse, const std::string& problem) {
  // Parsing goes into a freshly built record, so any field the parser leaves alone keeps its
  // default. A failure prints the problem, the parser's error and a final line break.
  Record record;
  std::string error;
  if (!parse(text, record, error)) fail(problem + "\n" + error + "\n");
  return record;
}

bool fileIsMissing(const std::string& path) {
  std::error_code error;
  // Only a not_found status counts as missing. Any other outcome, such as a directory in the
  // file's place, lets the later read report the problem.
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// Entry names of a directory in byte order; none when it cannot be listed.
std::vector<std::string> sortedEntryNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code form does not throw. A directory that is missing or cannot be opened ends the
  // loop at once, and an error while iterating stops it with the names gathered so far.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Sorting makes the order in which descriptors are applied independent of the file system. This
  // matters when two files carry one name, because the later one in byte order wins.
  std::sort(names.begin(), names.end());
  return names;
}

void attachDataSources(Domain& domain, const std::string& domainHome) {
  // Descriptors are matched to resources by their <name>, not by their file name.
  const std::string directory = domainHome + "/config/jdbc";
  for (const std::string& name : sortedEntryNames(directory)) {
    // The suffix test is case-sensitive, so "b-jdbc.XML" and "b-jdbc.xml.bak" are skipped. Any
    // other .xml file that cannot be read or parsed ends the whole load, even when its name
    // matches no resource.
    if (!name.ends_with(".xml")) continue;
    std::string text = readOrFail(directory + "/" + name, "Error reading file: ");
    auto dataSource = parseOrFail<JdbcDataSource>(text, ParseJdbcDataSource,
                                                  "This was a problem parsing a data source");
    dataSource.File = name;
    auto it = std::find_if(
        domain.JdbcSystemResource.begin(), domain.JdbcSystemResource.end(),
        [&](const wls::JdbcSystemResource& resource) { return resource.Name == dataSource.Name; });
    // Only the first resource with this name receives the details, and a later file with the same
    // name replaces them. With a1-jdbc.xml and a2-jdbc.xml both naming A, the first A ends with
    // a2's descriptor.
    if (it != domain.JdbcSystemResource.end()) it->Details = std::move(dataSource);
  }
}

const std::string kDomainProblem = "This was a problem parsing the domain";

std::string namespaceRefusal(const std::string& found) {
  // One text serves both refusals. For example, found "urn:other" gives `<domain> is in namespace
  // "urn:other" but only "..." is read`, and an empty found gives "is in no namespace".
  return "<domain> is in " + (found.empty() ? "no namespace" : "namespace \"" + found + "\"") +
         " but only \"" + std::string(kDomainNamespace) + "\" is read";
}

bool isEncrypted(std::string_view value) {
  // This recognises the shape "{TAG}rest": a leading '{', a '}' at index 2 or later, and only
  // ASCII letters or digits between the braces. "{3DES}abc=" matches; "{}x" (close at 1) and "{not
  // encrypted" (no '}') do not. The unsigned char cast keeps isalnum defined for bytes above 127.
  if (!value.starts_with('{')) return false;
  size_t close = value.find('}');
  return close != std::string_view::npos && close > 1 &&
         std::all_of(value.begin() + 1, value.begin() + static_cast<ptrdiff_t>(close),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string JdbcDataSource::GetUsername() const {
  // The lookup is case-sensitive, so a property named "User" is not found and the result is the
  // empty text.
  const wls::Property* user = findByName(Property, "user");
  return user ? user->Value : std::string();
}

std::string ConfigGroups::FindServerInServerGroup(std::string_view serverGroupName) const {
  const wls::ServerGroup* group = findByName(ServerGroup, serverGroupName);
  return group ? group->ServerName : std::string();
}

std::string Domain::FindClusterForServer(std::string_view serverName) const {
  const wls::Server* server = findByName(Server, serverName);
  return server ? server->Cluster : std::string();
}

std::string Domain::FindMachineForServer(std::string_view serverName) const {
  const wls::Server* server = findByName(Server, serverName);
  return server ? server->Machine : std::string();
}

std::string Domain::FindListenAddressForMachine(std::string_view machineName) const {
  const wls::Machine* machine = findByName(Machine, machineName);
  return machine ? machine->ListenAddress : std::string();
}

const JdbcSystemResource* Domain::FindDataSource(std::string_view dataSourceName) const {
  return findByName(JdbcSystemResource, dataSourceName);
}

const AppDeployment* Domain::FindAppDeployment(std::string_view appDeploymentName) const {
  return findByName(AppDeployment, appDeploymentName);
}

const JmsSystemResource* Domain::FindJmsModuleFromFileDescriptor(std::string_view fileName) const {
  // The comparison uses DescriptorFileName exactly as config.xml spells it, directory part
  // included, so a bare file name without its "jms/" prefix finds nothing.
  auto it = std::find_if(JmsSystemResource.begin(), JmsSystemResource.end(),
                         [&](const wls::JmsSystemResource& resource) {
                           return resource.DescriptorFileName == fileName;
                         });
  return it == JmsSystemResource.end() ? nullptr : &*it;
}

bool ParseDomain(std::string_view text, Domain& domain, std::string& error) {
  pugi::xml_document document;
  // The "domain" argument makes ParseXml require that root element name; a <domains> root fails
  // here.
  if (!ParseXml(text, "domain", document, error)) return false;
  pugi::xml_node root = Root(document);
  // NamespaceOf reads the root element's own namespace. A prefixed <w:domain> is therefore judged
  // by w's binding, whatever the default namespace is.
  domain.Namespace = NamespaceOf(root);
  // The stylesheets read only this namespace: a configuration in another one (that of an older
  // release) would give documents with nothing in them.
  if (!domain.Namespace.empty() && domain.Namespace != kDomainNamespace) {
    error = namespaceRefusal(domain.Namespace);
    return false;
  }
  domain.AdminServerName = LastText(root, "admin-server-name");
  domain.ConfigurationVersion = LastText(root, "configuration-version");
  domain.DomainVersion = LastText(root, "domain-version");
  domain.AppDeployment = Records(root, "app-deployment", decodeAppDeployment);
  domain.JdbcSystemResource = Records(root, "jdbc-system-resource", decodeJdbcSystemResource);
  domain.JmsSystemResource = Records(root, "jms-system-resource", decodeJmsSystemResource);
  domain.Machine = Records(root, "machine", decodeMachine);
  domain.Server = Records(root, "server", decodeServer);
  return true;
}

bool ParseDomainInfo(std::string_view text, DomainInfo& domainInfo, std::string& error) {
  pugi::xml_document document;
  // The empty name lets any root element through.
  if (!ParseXml(text, "", document, error)) return false;
  pugi::xml_node root = Root(document);
  std::vector<pugi::xml_node> templates = Elements(root, "domain-template-ref");
  // Only the last domain-template-ref is used. When there is none, DomainTemplateRef keeps what
  // the passed record held, which is the default when the record comes from parseOrFail.
  if (!templates.empty()) domainInfo.DomainTemplateRef = decodeDomainTemplateRef(templates.back());
  domainInfo.InstallCompRef = Records(root, "install-comp-ref", decodeInstallCompRef);
  domainInfo.Javahome = Attribute(root, "javahome");
  domainInfo.Appdir = Attribute(root, "appdir");
  domainInfo.CamEnvironment = Attribute(root, "cam-environment");
  domainInfo.IsManagedDomain = Attribute(root, "isManagedDomain");
  domainInfo.Xmlns = Attribute(root, "xmlns");
  domainInfo.Mwhome = Attribute(root, "mwhome");
  domainInfo.ExtentionTemplateRef =
      Records(root, "extention-template-ref", decodeExtentionTemplateRef);
  domainInfo.MessagingType = Attribute(root, "messagingType");
  return true;
}

bool ParseConfigGroups(std::string_view text, ConfigGroups& configGroups, std::string& error) {
  pugi::xml_document document;
  if (!ParseXml(text, "", document, error)) return false;
  pugi::xml_node root = Root(document);
  configGroups.Group = Records(root, "app-svc-groups/group", decodeGroup);
  configGroups.ServerGroup = Records(root, "domain-topology/server-group", decodeServerGroup);
  // AppSvcGroup and TargetServerGroup are read as two separate text lists, each in document order.
  configGroups.AppSvcGroup = Texts(root, "domain-topology/app-svc-group-mapping/app-svc-group");
  configGroups.TargetServerGroup =
      Texts(root, "domain-topology/app-svc-group-mapping/target-server-group");
  return true;
}

bool ParseJdbcDataSource(std::string_view text, JdbcDataSource& dataSource, std::string& error) {
  pugi::xml_document document;
  if (!ParseXml(text, "", document, error)) return false;
  pugi::xml_node root = Root(document);
  dataSource.Name = LastText(root, "name");
  // Properties keep document order and their names keep their letter case, so GetUsername finds
  // only an exact "user".
  dataSource.Property = Records(root, "jdbc-driver-params/properties/property", decodeProperty);
  dataSource.Url = LastText(root, "jdbc-driver-params/url");
  return true;
}

Domain LoadDomain(const std::string& domainHome) {
  // The order matters. config.xml must be parsed before attachDataSources, which matches
  // descriptors against its JdbcSystemResource entries, and a malformed config.xml is reported
  // before a missing domain-info.xml.
  std::string text = readOrFail(domainHome + "/config/config.xml", "Error reading file: ");
  auto domain = parseOrFail<Domain>(text, ParseDomain, kDomainProblem);
  // domain-info.xml is required: its absence fails the load, unlike the absence of
  // config-groups.xml.
  domain.DomainInfo = LoadDomainInfo(domainHome);
  domain.ConfigGroups = LoadConfigGroups(domainHome);
  attachDataSources(domain, domainHome);
  return domain;
}

DomainInfo LoadDomainInfo(const std::string& domainHome) {
  std::string text =
      readOrFail(domainHome + "/init-info/domain-info.xml", "Error reading domain-info.xml file: ");
  return parseOrFail<DomainInfo>(text, ParseDomainInfo,
                                 "This was a problem parsing the product template mapper");
}

ConfigGroups LoadConfigGroups(const std::string& domainHome) {
  const std::string path = domainHome + "/init-info/config-groups.xml";
  // A missing file gives empty groups without printing anything. A path that exists but cannot be
  // read, such as a directory, still fails.
  if (fileIsMissing(path)) return ConfigGroups();
  std::string text = readOrFail(path, "Error reading file: ");
  return parseOrFail<ConfigGroups>(text, ParseConfigGroups,
                                   "This was a problem parsing the config groups");
}

void RequireDomainNamespace(const Domain& domain) {
  // ParseDomain accepts a <domain> in no namespace, and this separate refusal supplies the same
  // two-line message shape as a parse failure in LoadDomain.
  if (domain.Namespace.empty()) fail(kDomainProblem + "\n" + namespaceRefusal("") + "\n");
}

std::string MaskClearTextPassword(std::string_view propertyName, std::string_view value) {
  // The name is lowered byte by byte, so "password" is found anywhere in it:
  // "oracle.net.wallet_PASSWORD" is masked but "passwd" is not. The value is examined only for
  // emptiness and the encrypted shape.
  std::string lowered(propertyName);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool secret = lowered.find("password") != std::string::npos;
  if (!secret || value.empty() || isEncrypted(value)) return std::string(value);
  return "?";
}

}  // namespace wls
