// A description that opens but does not parse: the reader's message, with its
// place in the file, at the literal that named the file. (Each of the three
// generators reports it; the compiler shows identical errors once.)
// editions: 2015 2018 2021 2024

mod unbalanced {
    hostgen::generate_synth_dispatch_host_fn_tests!("data/unbalanced.json");
//                                                  ^ error: error parsing file 'data/unbalanced.json': expected value at line 2 column 46
}
