#pragma once

// What follows the selection: the selected server (the settings' choice among the listed servers),
// the signed-in account and whether the player plays with the window in the background decide
// which documents the weather and admission loops read and which played list is kept. Whoever
// changes one of those calls follow_selection in the same section of the state lock.

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// Wakes the weather and admission loops when the selected server's documents are not the ones they
// last worked on (nothing while the game runs with the window in the background), and keeps the
// played-time watch on the pair (sign-in counter, selected server): a new sign-in forgets the list
// fetched with the old key, and either change asks the played-time loop for a fresh one. The caller
// holds the state lock.
void follow_selection(Coordinator& coordinator, CoordinatorState& state);

}  // namespace kovra::runtime
