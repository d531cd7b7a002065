/*
 * Sends HTTP requests with libcurl. Each Send builds a fresh easy handle plus header and
 * connect-to lists held by unique_ptrs, sets certificate verification, an optional CA file and the
 * proxy choice, and gathers the body through appendBody. Exchange sends through ActiveTransport
 * and turns a non-2xx status into an error while keeping the body. ActiveTransport returns the
 * installed transport if there is one, else a static CurlTransport. EscapePathSegment
 * percent-encodes text so it stays one path segment.
 */
#include "introspection/vorqstudio/transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vorqstudio {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// The write callback must return the byte count it handled; any other value makes curl abort the
// transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Appends to a curl list; false when curl could not allocate.
bool append(List& list, const std::string& entry) {
  // On success curl returns the head with the old nodes linked in. The old pointer is released
  // before the reset so that freeing the list does not free those nodes twice; on failure the old
  // list is kept intact.
  curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
  if (!grown) return false;
  list.release();
  list.reset(grown);
  return true;
}

Easy newHandle() {
  static std::once_flag initialised;
  // call_once runs the global init exactly once, even when the first sends come from several
  // threads.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return Easy(curl_easy_init());
}

Transport*& installed() {
  static Transport* transport = nullptr;
  return transport;
}

}  // namespace

CurlTransport::CurlTransport(std::vector<std::string> connectTo)
    : connectTo_(std::move(connectTo)) {}

bool CurlTransport::Send(const HttpRequest& request, HttpResponse& response, std::string& error) {
  Easy handle = newHandle();
  List headers;
  List connectTo;
  // listsBuilt short-circuits: after the first failure no further append is attempted.
  bool listsBuilt = handle != nullptr;
  // An empty "Expect:" stops curl from waiting for a 100 Continue before larger bodies.
  for (const auto& [name, value] : request.headers)
    listsBuilt = listsBuilt && append(headers, name + ": " + value);
  listsBuilt = listsBuilt && append(headers, "Expect:");
  for (const std::string& entry : connectTo_) listsBuilt = listsBuilt && append(connectTo, entry);
  if (!listsBuilt) {
    error = request.method + " " + request.url + ": out of memory";
    return false;
  }

  // curl writes its message here; zero-filling the buffer lets an empty first byte mean that curl
  // wrote none.
  char reason[CURL_ERROR_SIZE] = {};
  // Cleared so that a reused response keeps nothing from an earlier exchange.
  response = HttpResponse{};
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // Only non-GET requests get a body. The explicit size sends exactly body.size() bytes, including
  // zero.
  if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo.get());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
  // An empty proxy string turns off proxy use, including any proxy named by the environment.
  if (!request.proxyFromEnvironment) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // NOSIGNAL keeps curl from using signals for timeouts, which matters when it runs on threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    error = request.method + " " + request.url + ": " +
            (reason[0] != '\0' ? reason : curl_easy_strerror(code));
    return false;
  }
  // The status is read only after a completed transfer.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return true;
}

Reply Exchange(const HttpRequest& request) {
  HttpResponse response;
  Reply reply;
  if (!ActiveTransport().Send(request, response, reply.error)) return reply;
  reply.body = std::move(response.body);
  // A 404, for example, gives "GET <url>: the server answered with HTTP status 404" while
  // reply.body keeps the server's text.
  if (response.status < 200 || response.status > 299) {
    reply.error = request.method + " " + request.url + ": the server answered with HTTP status " +
                  std::to_string(response.status);
  }
  return reply;
}

// Each byte outside the unreserved set becomes %XX, high nibble first: "/" gives "%2F", and the
// bytes of a UTF-8 character are encoded one by one.
std::string EscapePathSegment(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    }
  }
  return out;
}

Transport& ActiveTransport() {
  // Built on the first call and used whenever no transport is installed.
  static CurlTransport curl;
  Transport* transport = installed();
  return transport ? *transport : curl;
}

void UseTransport(Transport* transport) { installed() = transport; }

}  // namespace vorqstudio
