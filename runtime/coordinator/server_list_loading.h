#pragma once

// Building the server list in use from the stored catalog, the built-in list and "servers.json".

namespace kovra::runtime {

class Coordinator;

// Loads the list and its problems into the state. Takes the documents, revisions and state locks.
void load_server_list(Coordinator& coordinator);

}  // namespace kovra::runtime
