//! The environment of the linear-memory tests: values, objects, errors, the
//! module emitter, and a host that runs a built module on a 64 KiB linear
//! memory.

pub mod description;
pub mod stand_ins;
