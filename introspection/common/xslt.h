#pragma once

#include <string>
#include <utility>
#include <vector>

// The stylesheet runner: Saxon-B (saxon-9.jar in the working directory, see PrepareSaxon) started
// by the machine's java from an argument vector, never through a shell, so file names and
// parameter values from a domain reach the processor as they are.
namespace common {

// Stylesheet parameters, each passed to the processor as one "name=value" argument.
using XsltParams = std::vector<std::pair<std::string, std::string>>;

struct XsltRun {
  bool ok = false;
  std::string output;  // the processor's standard output: the document the stylesheet wrote
  std::string error;   // why it failed, e.g. "exit status 2"
};

struct XsltBatch {
  bool ok = false;
  std::vector<std::string> outputs;  // one per input file, in the order given
  std::string error;
};

// The stylesheet that a transform with `xslFile` uses: the user's override
// ~/.vorq/introspection/<xslFile> when it exists, else `xslFile` in the working directory.
std::string StylesheetPath(const std::string& xslFile);

// Transforms `xmlFile` with the stylesheet `xslFile` (see StylesheetPath):
//   java -jar saxon-9.jar -versionmsg:off <xml> <xsl> name=value ...
// On failure the processor's standard error and then the error are printed on standard output, and
// the result holds no output.
XsltRun ProcessXsltJavaWithParams(const std::string& xslFile, const std::string& xmlFile,
                                  const XsltParams& params);
XsltRun ProcessXsltJava(const std::string& xslFile, const std::string& xmlFile);

// Transforms every file of `xmlFiles` with the same stylesheet in a single processor run (one Java
// start, the stylesheet compiled once); each output is byte for byte what ProcessXsltJavaWithParams
// gives for that file alone. No files: no run. Any failing file fails the whole batch, reported as
// ProcessXsltJavaWithParams reports a failure.
XsltBatch ProcessXsltJavaOverFiles(const std::string& xslFile,
                                   const std::vector<std::string>& xmlFiles,
                                   const XsltParams& params = {});

}  // namespace common
