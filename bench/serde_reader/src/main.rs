//! Reads host-interface descriptions with serde_json into the same records
//! the engine builds (unknown members ignored, optional fields absent or
//! null, object or array form), and reports the time of one read.
//!
//! Usage: hostgen-serde-reader FILE...
//! Prints one JSON object per file: {"file", "input_bytes", "functions",
//! "ns", "mb_per_s"}, where ns is the fastest over three repetitions of the
//! mean time of one `serde_json::from_slice::<Root>` in a batch of at least
//! 0.2 s (as the C++ benchmarks report it).

use serde_derive::Deserialize;
use std::time::{Duration, Instant};

#[allow(dead_code)]
#[derive(Deserialize)]
struct Arg {
    name: String,
    #[serde(rename = "type")]
    type_: String,
}

#[allow(dead_code)]
#[derive(Deserialize)]
struct Function {
    export: String,
    name: String,
    args: Vec<Arg>,
    #[serde(rename = "return")]
    return_: String,
    docs: Option<String>,
    min_supported_protocol: Option<u32>,
    max_supported_protocol: Option<u32>,
}

#[allow(dead_code)]
#[derive(Deserialize)]
struct Module {
    name: String,
    export: String,
    functions: Vec<Function>,
}

#[derive(Deserialize)]
struct Root {
    modules: Vec<Module>,
}

const REPETITIONS: usize = 3;
const MIN_BATCH: Duration = Duration::from_millis(200);

fn read(bytes: &[u8]) -> Root {
    match serde_json::from_slice::<Root>(bytes) {
        Ok(root) => root,
        Err(e) => {
            eprintln!("serde_json: {e}");
            std::process::exit(1);
        }
    }
}

fn main() {
    let files: Vec<String> = std::env::args().skip(1).collect();
    if files.is_empty() {
        eprintln!("usage: hostgen-serde-reader FILE...");
        std::process::exit(2);
    }
    for file in files {
        let bytes = std::fs::read(&file).unwrap_or_else(|e| {
            eprintln!("{file}: {e}");
            std::process::exit(2);
        });
        let functions: usize = read(&bytes).modules.iter().map(|m| m.functions.len()).sum();
        let mut times = Vec::new();
        // Every read's result feeds a count that is checked, so no read can
        // be left out.
        let mut seen = 0usize;
        for _ in 0..REPETITIONS {
            let start = Instant::now();
            let mut iterations = 0u32;
            while iterations == 0 || start.elapsed() < MIN_BATCH {
                let root = read(&bytes);
                seen += root
                    .modules
                    .iter()
                    .map(|m| m.functions.len())
                    .sum::<usize>();
                drop(root);
                iterations += 1;
            }
            times.push(start.elapsed().as_nanos() as f64 / iterations as f64);
        }
        if functions > 0 && seen % functions != 0 {
            eprintln!("{file}: reads disagree");
            std::process::exit(1);
        }
        times.sort_by(|a, b| a.partial_cmp(b).unwrap());
        let ns = times[0];
        let mb_per_s = bytes.len() as f64 / (ns / 1e9) / 1e6;
        println!(
            "{{\"file\": {:?}, \"input_bytes\": {}, \"functions\": {}, \"ns\": {:.0}, \"mb_per_s\": {:.1}}}",
            file,
            bytes.len(),
            functions,
            ns,
            mb_per_s
        );
    }
}
