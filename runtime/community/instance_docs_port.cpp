/*
 * Passes the instance document loops' requests on to the coordinator: fetching a document within a
 * size limit, and waking the readiness loop.
 */
#include "runtime/community/instance_docs_port.h"

#include "runtime/coordinator/programs_and_documents.h"

namespace kovra::runtime {

asio::awaitable<std::expected<OptionalDocument, std::string>> InstanceDocsPort::fetch_document(
    std::string_view address, std::uint64_t limit) const {
  return runtime::fetch_document(coordinator(), address, limit);
}

void InstanceDocsPort::wake_readiness() const {
  coordinator().wake.signal();
}

}  // namespace kovra::runtime
