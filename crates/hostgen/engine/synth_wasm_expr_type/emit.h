// Emission of the expression types from a built catalogue.
#pragma once

#include "item_sink.h"
#include "synth_wasm_expr_type/catalogue.h"

namespace hostgen::synth_wasm_expr_type {

// The whole expansion for a catalogue: the two use-declarations, every
// type's `Expr*` enum in key order, then every type's `crate::Emit`
// implementation in the same order, each item handed to `sink` when it is
// made. Panics when a name from the description is not an identifier.
void emit_expr_types(const Catalogue& catalogue, ItemSink& sink);

}  // namespace hostgen::synth_wasm_expr_type
