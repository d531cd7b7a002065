#pragma once

#include <string>
#include <string_view>

#include "introspection/wls/wls.h"

// The JMS module generator: node templates of the resources inside the domain's JMS modules
// (connection factories, uniform distributed queues and topics, SAF error handlings, imported
// destinations and remote contexts, foreign servers, quotas), made by the stylesheet jms2vorq.xslt
// from the descriptors under config/jms.
namespace jms_gen {

// Set by the introspection driver before each call.
extern const wls::Domain* Domain;  // the loaded domain; its JMS system resources name the modules
extern bool Computed;              // kept for the driver; product modules are left out regardless

// The stylesheet's file name in the working directory, "jms2vorq.xslt".
extern const std::string jmsXslt;

// Modules that belong to the Fusion Middleware products: names beginning with one of their
// prefixes (case-sensitive).
bool IsProductModule(std::string_view name);

// The node templates of every module descriptor in <domainHome>/config/jms that a JMS system
// resource names and that is no product module, in file-name order, each followed by a comma;
// empty when there are none. All descriptors go through one run of the XSLT processor. A failure
// ends the process with status 255.
std::string Generate(const std::string& domainHome);

// `input` with every "JMS_PLACEHOLDER" replaced by Generate's text.
std::string Replace(const std::string& input, const std::string& domainHome);

}  // namespace jms_gen
