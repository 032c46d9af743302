//! The function emitter the expression types drive, as a stand-in that
//! records instead of emitting WebAssembly: which host function each call
//! names, which operands it passes, and every local it allocates. Its
//! host-function methods come from the enumeration macro, so it has exactly
//! one per function of the description.

use kelvara_env_common::{Bool, Error, I32Val, StorageType, Symbol, U32Val, Void};

/// What an emitted expression hands to its consumer: the value type it
/// produces and where the value lives.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Operand {
    /// The value type's name, as the description writes it.
    pub ty: String,
    /// Where the value lives.
    pub source: Source,
}

/// Where an operand's value lives.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Source {
    /// A local of the function, by index.
    Local(u32),
    /// A constant written in place.
    Const,
}

/// A local of the function being emitted.
#[derive(Clone, Debug)]
pub struct LocalRef {
    ty: String,
    index: u32,
}

impl From<LocalRef> for Operand {
    fn from(l: LocalRef) -> Self {
        Operand {
            ty: l.ty,
            source: Source::Local(l.index),
        }
    }
}

macro_rules! operand_from_constant {
    ($($t:ty => $name:literal),* $(,)?) => {
        $(
            impl From<$t> for Operand {
                fn from(_: $t) -> Self {
                    Operand { ty: $name.to_string(), source: Source::Const }
                }
            }
        )*
    };
}

operand_from_constant!(
    Bool => "Bool",
    I32Val => "I32Val",
    U32Val => "U32Val",
    i64 => "i64",
    u64 => "u64",
    Void => "Void",
    Error => "Error",
    StorageType => "StorageType",
    Symbol => "Symbol",
);

/// What the generated implementations provide.
pub trait Emit {
    /// Emits the tree's code into `func_emitter`; the operand holds its value.
    fn emit(&self, func_emitter: &mut FuncEmitter) -> Operand;
    /// An upper bound of the locals that `emit` allocates.
    fn num_locals(&self) -> u32;
}

/// One request the emitter received, in order.
#[derive(Clone, Debug)]
pub enum Event {
    /// A call of a host function.
    Call {
        /// The function's name.
        name: &'static str,
        /// Its arguments, in order.
        operands: Vec<Operand>,
    },
    /// A value stored into a newly allocated local.
    Store {
        /// The local's value type.
        ty: String,
        /// The local's index.
        index: u32,
    },
}

/// A function emitter that records instead of emitting.
#[derive(Debug, Default)]
pub struct FuncEmitter {
    /// Whether `maybe_choose_local` hands out existing locals.
    reuse_locals: bool,
    /// The value type of every allocated local, by index.
    locals: Vec<String>,
    /// Every request, in order.
    pub events: Vec<Event>,
    /// How many times `maybe_choose_local` handed out a local.
    pub reuses: usize,
}

impl FuncEmitter {
    /// An emitter without locals; `reuse_locals` says whether
    /// `maybe_choose_local` hands out existing ones.
    pub fn new(reuse_locals: bool) -> Self {
        FuncEmitter {
            reuse_locals,
            ..Default::default()
        }
    }

    /// Picks, by `index`, one of the locals of type `ty` allocated so far.
    pub fn maybe_choose_local(&mut self, ty: &str, index: u8) -> Option<LocalRef> {
        if !self.reuse_locals {
            return None;
        }
        let of_type: Vec<u32> = (0..self.locals.len() as u32)
            .filter(|&i| self.locals[i as usize] == ty)
            .collect();
        if of_type.is_empty() {
            return None;
        }
        let index = of_type[usize::from(index) % of_type.len()];
        self.reuses += 1;
        Some(LocalRef {
            ty: ty.to_string(),
            index,
        })
    }

    /// Allocates a local of type `ty` and stores the value on top of the
    /// stack into it.
    pub fn alloc_and_store_local(&mut self, ty: &str) -> LocalRef {
        let index = self.locals.len() as u32;
        self.locals.push(ty.to_string());
        self.events.push(Event::Store {
            ty: ty.to_string(),
            index,
        });
        LocalRef {
            ty: ty.to_string(),
            index,
        }
    }

    fn record_host_call(&mut self, name: &'static str, operands: Vec<Operand>) {
        self.events.push(Event::Call { name, operands });
    }
}

/// A host function as the enumeration macro lists it.
#[derive(Debug)]
pub struct HostFn {
    /// The function's name.
    pub name: &'static str,
    /// Its argument types, in order.
    pub arg_types: &'static [&'static str],
    /// Its return type.
    pub ret: &'static str,
}

/// The enumeration callback: one emitter method per host function, taking an
/// operand per argument, and the table of functions the tests check against.
macro_rules! emitter_methods_and_host_fns {
    {
        $(
            mod $module:ident $module_export:literal {
                $(
                    $(#[doc = $docs:literal])?
                    { $export:literal, $($min:literal)?, $($max:literal)?,
                      fn $name:ident ( $($arg:ident : $ty:ident),* ) -> $ret:ident }
                )*
            }
        )*
    } => {
        impl FuncEmitter {
            $( $(
                #[doc = concat!("Records a call of `", stringify!($name), "`.")]
                pub fn $name(&mut self, $($arg: Operand),*) {
                    self.record_host_call(stringify!($name), vec![$($arg),*]);
                }
            )* )*
        }

        /// Every host function of the description, in order.
        pub static HOST_FNS: &[HostFn] = &[
            $( $(
                HostFn {
                    name: stringify!($name),
                    arg_types: &[$(stringify!($ty)),*],
                    ret: stringify!($ret),
                },
            )* )*
        ];
    };
}

crate::enumeration::call_macro_with_all_host_functions!(emitter_methods_and_host_fns);
