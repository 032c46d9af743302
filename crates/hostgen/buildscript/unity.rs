//! The engine compiles as a few unity chunks rather than one object per
//! source: each chunk is a generated file that includes some of the
//! engine's sources, so the standard headers they share are parsed once per
//! chunk rather than once per source. Sources keep their file-local names
//! distinct across the engine, which makes any grouping of them valid.

/// The most chunks the engine is split into, however many jobs may run.
pub const MAX_CHUNKS: usize = 8;

/// How many chunks to compile with `jobs` jobs allowed: one per job, so that
/// every allowed job has a chunk and no more headers are parsed than the
/// jobs can share.
pub fn chunk_count(jobs: usize, sources: usize) -> usize {
    jobs.clamp(1, MAX_CHUNKS).min(sources.max(1))
}

/// The weight of each source (`(path below the engine's root, size in
/// bytes)`) for `plan`: its measured cost from `table` (lines of
/// "milliseconds path", `#` comments; see compile_costs.txt), or, for a
/// source the table lacks, its size at the table's cost per byte, so that a
/// new source weighs about what its size suggests until the table is
/// measured again.
pub fn weights(table: &str, sources: &[(String, u64)]) -> Vec<u64> {
    let mut measured: Vec<(&str, u64)> = Vec::new();
    for line in table.lines() {
        if line.starts_with('#') {
            continue;
        }
        if let Some((ms, path)) = line.trim().split_once(' ') {
            if let Ok(ms) = ms.parse() {
                measured.push((path.trim(), ms));
            }
        }
    }
    // A path listed twice counts at its last line.
    let cost = |path: &str| -> Option<u64> {
        let mut found = None;
        for &(p, ms) in &measured {
            if p == path {
                found = Some(ms);
            }
        }
        found
    };
    let (mut known_ms, mut known_bytes) = (0u64, 0u64);
    for (path, size) in sources {
        if let Some(ms) = cost(path) {
            known_ms += ms;
            known_bytes += *size;
        }
    }
    let mut weights = Vec::with_capacity(sources.len());
    for (path, size) in sources {
        weights.push(match cost(path) {
            Some(ms) => ms.max(1),
            None if known_bytes > 0 => (size.saturating_mul(known_ms) / known_bytes).max(1),
            None => (*size).max(1),
        });
    }
    weights
}

/// The indices of `weights`, heaviest first, equal weights in their order.
/// (A few dozen sources or a few chunks: each is inserted at its place.)
pub fn heaviest_first(weights: &[u64]) -> Vec<usize> {
    let mut order: Vec<usize> = Vec::with_capacity(weights.len());
    for (i, &w) in weights.iter().enumerate() {
        // After every index as heavy or heavier, so ties keep their order.
        let at = order.partition_point(|&j| weights[j] >= w);
        order.insert(at, i);
    }
    order
}

/// Deals the sources, given the weight of each (an estimate of its compile
/// time), into `count` chunks of about equal total weight: the heaviest
/// first, each to the lightest chunk so far (ties to the first), so that
/// the chunks compiled in parallel finish together. Each chunk lists its
/// sources in their order; none is empty.
pub fn plan(weights: &[u64], count: usize) -> Vec<Vec<usize>> {
    let count = count.clamp(1, weights.len().max(1));
    let mut chunk_of = vec![0; weights.len()];
    let mut members = vec![0usize; count];
    let mut load = vec![0u64; count];
    for i in heaviest_first(weights) {
        // An empty chunk first, so that none stays empty.
        let mut k = 0;
        for j in 1..count {
            if (members[j] != 0, load[j]) < (members[k] != 0, load[k]) {
                k = j;
            }
        }
        chunk_of[i] = k;
        members[k] += 1;
        load[k] += weights[i];
    }
    // Each chunk's sources in their order.
    let mut chunks = vec![Vec::new(); count];
    for (i, &k) in chunk_of.iter().enumerate() {
        chunks[k].push(i);
    }
    chunks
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

    fn loads(chunks: &[Vec<usize>], weights: &[u64]) -> Vec<u64> {
        chunks
            .iter()
            .map(|c| c.iter().map(|&i| weights[i]).sum())
            .collect()
    }

    #[test]
    fn chunks_hold_every_source_once() {
        let cases: &[(&[u64], usize)] = &[
            (&[10, 10, 10, 10], 2),
            (&[1, 1, 1, 100, 1, 1], 3),
            (&[100, 1, 1, 1], 4),
            (&[5, 5], 8),
            (&[7], 1),
            (&[3, 9, 27, 1, 1, 1, 1, 40, 2], 4),
            (&[0, 0, 0], 2),
        ];
        for &(weights, count) in cases {
            let chunks = plan(weights, count);
            assert_eq!(
                chunks.len(),
                count.min(weights.len()),
                "{weights:?} in {count}"
            );
            let mut all: Vec<usize> = chunks.iter().flatten().copied().collect();
            all.sort_unstable();
            assert_eq!(
                all,
                (0..weights.len()).collect::<Vec<_>>(),
                "{weights:?}: {chunks:?}"
            );
            assert!(
                chunks.iter().all(|c| !c.is_empty()),
                "{weights:?}: {chunks:?}"
            );
            assert!(
                chunks.iter().all(|c| c.windows(2).all(|w| w[0] < w[1])),
                "{chunks:?}"
            );
        }
    }

    #[test]
    fn chunks_are_balanced_by_weight() {
        let weights = [10, 10, 10, 10, 10, 10, 10, 10];
        assert_eq!(loads(&plan(&weights, 4), &weights), [20, 20, 20, 20]);
        // A heavy source gets a chunk of its own; the light ones share.
        let weights = [1, 1, 1, 100, 1, 1];
        assert_eq!(plan(&weights, 3), [vec![3], vec![0, 2, 5], vec![1, 4]]);
        // Not only neighbours: the two heavy ends go to different chunks.
        let weights = [30, 5, 5, 5, 5, 5, 5, 30];
        assert_eq!(loads(&plan(&weights, 3), &weights), [30, 30, 30]);
        // However the weights fall, no chunk outweighs another by more than
        // the heaviest source.
        let weights = [8, 7, 6, 5, 4, 31, 2, 2, 9, 14, 3, 3, 1, 12, 20, 6];
        for count in 2..=6 {
            let loads = loads(&plan(&weights, count), &weights);
            let spread = loads.iter().max().unwrap() - loads.iter().min().unwrap();
            assert!(spread <= 31, "{count} chunks: {loads:?}");
        }
    }

    #[test]
    fn heaviest_first_keeps_ties_in_order() {
        assert_eq!(heaviest_first(&[5, 9, 5, 9, 1]), [1, 3, 0, 2, 4]);
        assert_eq!(heaviest_first(&[]), [0usize; 0]);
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
    fn weights_from_the_table_or_by_size() {
        let table = "# a comment\n300 a.cpp\n100 dir/b.cpp\n\n7 gone.cpp\n";
        let sources = |list: &[(&str, u64)]| -> Vec<(String, u64)> {
            list.iter().map(|&(p, s)| (p.to_string(), s)).collect()
        };
        // Measured sources weigh their cost, whatever their size.
        assert_eq!(
            weights(table, &sources(&[("a.cpp", 1), ("dir/b.cpp", 999)])),
            [300, 100]
        );
        // A new source costs what its size costs on average among the measured
        // ones present (here 400 ms over 2000 bytes).
        assert_eq!(
            weights(
                table,
                &sources(&[("a.cpp", 1000), ("dir/b.cpp", 1000), ("new.cpp", 500)])
            ),
            [300, 100, 100]
        );
        // With nothing measured, sizes alone; a weight is never 0.
        assert_eq!(
            weights("", &sources(&[("x.cpp", 40), ("y.cpp", 0)])),
            [40, 1]
        );
        assert_eq!(weights("0 z.cpp\n", &sources(&[("z.cpp", 10)])), [1]);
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
