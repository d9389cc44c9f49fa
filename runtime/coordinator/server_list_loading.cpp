/*
 * Gives load_server_list an empty body, so a call returns at once.
 */
#include "runtime/coordinator/server_list_loading.h"

#include "runtime/coordinator/coordinator.h"

namespace kovra::runtime {

void load_server_list(Coordinator& /*coordinator*/) {}

}  // namespace kovra::runtime
