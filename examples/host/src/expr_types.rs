//! What the expression types drive: the `Emit` trait they implement, the
//! operands they hand on, and the function emitter.

mod stand_ins;
pub use stand_ins::*;
