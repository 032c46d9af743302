//! The engine compiles as a few unity chunks rather than one object per
//! source: each chunk is a generated file that includes a run of the
//! engine's sources, so the standard headers they share are parsed once per
//! chunk rather than once per source. Sources keep their file-local names
//! distinct across the engine, which makes any grouping of them valid.

use std::ops::Range;

/// The most chunks the engine is split into, however many jobs may run.
pub const MAX_CHUNKS: usize = 8;

/// How many chunks to compile with `jobs` jobs allowed: one per job, so that
/// every allowed job has a chunk and no more headers are parsed than the
/// jobs can share.
pub fn chunk_count(jobs: usize, sources: usize) -> usize {
    jobs.clamp(1, MAX_CHUNKS).min(sources.max(1))
}

/// Splits the sources, in their order and given their sizes, into `count`
/// contiguous runs of about equal total size (neighbours in the order share
/// a directory and so most of their headers). No run is empty.
pub fn plan(sizes: &[u64], count: usize) -> Vec<Range<usize>> {
    let count = count.clamp(1, sizes.len().max(1));
    let total: u64 = sizes.iter().sum();
    let mut runs = Vec::with_capacity(count);
    let mut start = 0;
    let mut sum = 0u64;
    for k in 1..count {
        // The cut nearest to k/count of the total that leaves a source for
        // each run still to come.
        let goal = total * k as u64 / count as u64;
        let last_cut = sizes.len() - (count - k);
        let mut end = start + 1;
        let mut at = sum + sizes[start];
        while end < last_cut && at + sizes[end] / 2 < goal {
            at += sizes[end];
            end += 1;
        }
        runs.push(start..end);
        start = end;
        sum = at;
    }
    runs.push(start..sizes.len());
    runs
}

/// The text of a chunk: one `#include` per source, by the path given (the
/// compiler then finds each source's own quoted includes beside it).
pub fn chunk_source(paths: &[String]) -> String {
    let mut text = String::from(
        "// Written by hostgen's build script: engine sources compiled as one unit.\n",
    );
    for p in paths {
        text.push_str("#include \"");
        text.push_str(p);
        text.push_str("\"\n");
    }
    text
}

#[cfg(test)]
mod tests {
    use super::*;

    fn sizes_of(runs: &[Range<usize>], sizes: &[u64]) -> Vec<u64> {
        runs.iter().map(|r| sizes[r.clone()].iter().sum()).collect()
    }

    #[test]
    fn runs_cover_every_source_once_in_order() {
        let cases: &[(&[u64], usize)] = &[
            (&[10, 10, 10, 10], 2),
            (&[1, 1, 1, 100, 1, 1], 3),
            (&[100, 1, 1, 1], 4),
            (&[5, 5], 8),
            (&[7], 1),
            (&[3, 9, 27, 1, 1, 1, 1, 40, 2], 4),
        ];
        for &(sizes, count) in cases {
            let runs = plan(sizes, count);
            assert_eq!(runs.len(), count.min(sizes.len()), "{sizes:?} in {count}");
            assert_eq!(runs.first().unwrap().start, 0);
            assert_eq!(runs.last().unwrap().end, sizes.len());
            for pair in runs.windows(2) {
                assert_eq!(pair[0].end, pair[1].start, "{sizes:?} in {count}: {runs:?}");
            }
            assert!(
                runs.iter().all(|r| !r.is_empty()),
                "{sizes:?} in {count}: {runs:?}"
            );
        }
    }

    #[test]
    fn runs_are_balanced_by_size() {
        let sizes = [10, 10, 10, 10, 10, 10, 10, 10];
        assert_eq!(sizes_of(&plan(&sizes, 4), &sizes), [20, 20, 20, 20]);
        // A large source gets a run of its own; the small ones share.
        let sizes = [1, 1, 1, 100, 1, 1];
        assert_eq!(plan(&sizes, 3), [0..3, 3..4, 4..6]);
        let sizes = [30, 5, 5, 5, 5, 5, 5, 30];
        assert_eq!(sizes_of(&plan(&sizes, 3), &sizes), [30, 30, 30]);
    }

    #[test]
    fn one_chunk_per_job_within_bounds() {
        for (jobs, sources, want) in [
            (1, 36, 1),
            (4, 36, 4),
            (0, 36, 1),
            (64, 36, MAX_CHUNKS),
            (4, 2, 2),
            (4, 0, 1),
        ] {
            assert_eq!(
                chunk_count(jobs, sources),
                want,
                "{jobs} jobs, {sources} sources"
            );
        }
    }

    #[test]
    fn chunk_includes_each_path() {
        let text = chunk_source(&["/e/a.cpp".into(), "/e/json/b.cpp".into()]);
        let includes: Vec<&str> = text.lines().filter(|l| l.starts_with("#include")).collect();
        assert_eq!(
            includes,
            ["#include \"/e/a.cpp\"", "#include \"/e/json/b.cpp\""]
        );
    }
}
