// Metadata inputs of the wrong shape: parse errors at the offending token.
// editions: 2015 2018 2021 2024

mod equals_for_colon {
    hostgen::generate_env_meta_consts!(ledger_protocol_version = 21, pre_release_version: 0,);
//                                                             ^ error: expected `:`
}

mod too_large_for_u64 {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 18446744073709551616, pre_release_version: 0,);
//                                                              ^ error: number too large to fit in target type
}

mod token_after_trailing_comma {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 0, extra);
//                                                                                          ^ error: unexpected token
}

mod without_the_trailing_comma {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 0);
//  ^ error: expected `,`
}

mod ends_after_a_comma {
    hostgen::generate_env_meta_consts!(ledger_protocol_version: 21,);
//  ^ error: unexpected end of input, expected identifier
}
