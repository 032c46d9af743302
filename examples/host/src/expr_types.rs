//! What the expression types drive: the `Emit` trait they implement, the
//! operands they hand on, and the function emitter.

mod stand_ins;
pub use stand_ins::*;

#[cfg(test)]
mod tests {
    use super::*;
    use crate::exprs::ExprVal;
    use arbitrary::{Arbitrary, Unstructured};

    /// Random trees drive the emitter as a host's emitter is driven: every
    /// host call's result goes to a new local, and `num_locals()` is the
    /// number of locals a tree allocates without reuse and an upper bound
    /// with it.
    #[test]
    fn random_trees_store_each_call_within_their_bound() {
        let mut state = 0x9e37_79b9_7f4a_7c15u64;
        let mut calls = 0;
        for round in 0..300 {
            let bytes: Vec<u8> = (0..256)
                .map(|_| {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    state as u8
                })
                .collect();
            let Ok(tree) = ExprVal::arbitrary(&mut Unstructured::new(&bytes)) else {
                continue;
            };
            let reuse = round % 2 == 1;
            let mut fe = FuncEmitter::new(reuse);
            tree.emit(&mut fe);
            let tree_calls = fe.events.iter().filter(|e| matches!(e, Event::Call { .. })).count();
            let stores = fe.events.len() - tree_calls;
            assert_eq!(stores, tree_calls, "a store per call: {:?}", fe.events);
            let bound = tree.num_locals() as usize;
            if reuse {
                assert!(stores <= bound, "{stores} locals, bound {bound}: {tree:?}");
            } else {
                assert_eq!(stores, bound, "locals without reuse: {tree:?}");
            }
            calls += tree_calls;
        }
        assert!(calls > 100, "only {calls} host calls in 300 trees");
    }
}
