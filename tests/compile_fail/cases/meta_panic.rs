// Metadata inputs that violate the engine's assertions: the macro call fails
// ("proc macro panicked") with the engine's message.

mod fields_swapped {
    hostgen::generate_env_meta_consts!(pre_release_version: 0, ledger_protocol_version: 21,);
//  ^ panic: assertion `left == right` failed
//|   left: "pre_release_version"
//|  right: "ledger_protocol_version"
}

mod protocol_20 {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 20, pre_release_version: 0,);
//  ^ panic: assertion `left == right` failed
//|   left: 20
//|  right: 21
}

mod pre_release_past_u32 {
    // The pre-release check comes first, even with the protocol out of range too.
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 4294967296, pre_release_version: 4294967296,);
//  ^ panic: assertion failed: pre <= 0xffff_ffff
}

mod raw_field_name {
    // The raw form is kept across the plug-in boundary, so it is not the field name.
    hostgen::generate_env_meta_consts!(r#ledger_protocol_version: 21, pre_release_version: 0,);
//  ^ panic: assertion `left == right` failed
//|   left: "r#ledger_protocol_version"
//|  right: "ledger_protocol_version"
}
