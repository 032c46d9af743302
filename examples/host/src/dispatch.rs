//! The environment of the dispatch tests: values, object handles, errors,
//! the module emitter, and a host that runs a built module's `test` export
//! and judges its call against the description.

pub mod description;
pub mod stand_ins;
