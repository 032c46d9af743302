//! The environment the linear-memory tests name: values, objects, errors,
//! the module emitter, and a host that decodes a built module, runs an
//! export on a 64 KiB linear memory and implements the host functions the
//! fixed tests call, with bounds checks on memory and on objects.

use std::cell::RefCell;
use std::collections::HashMap;

// ----------------------------------------------------------------------
// Values: a 64-bit payload whose low byte is a tag.

const TAG_VOID: u8 = 2;
const TAG_U32: u8 = 4;
const TAG_SYMBOL_SMALL: u8 = 14;
const TAG_BYTES: u8 = 72;
const TAG_STRING: u8 = 73;
const TAG_SYMBOL: u8 = 74;
const TAG_VEC: u8 = 75;
const TAG_MAP: u8 = 76;
const TAG_CONTRACT: u8 = 77;
const VALID_TAGS: &[u8] = &[
    TAG_VOID,
    TAG_U32,
    TAG_SYMBOL_SMALL,
    TAG_BYTES,
    TAG_STRING,
    TAG_SYMBOL,
    TAG_VEC,
    TAG_MAP,
    TAG_CONTRACT,
];

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Val(u64);

impl Val {
    pub fn from_payload(payload: u64) -> Val {
        Val(payload)
    }
    pub fn get_payload(&self) -> u64 {
        self.0
    }
    pub fn to_val(self) -> Val {
        self
    }
    fn tag(&self) -> u8 {
        self.0 as u8
    }
    fn body(&self) -> u64 {
        self.0 >> 8
    }
    fn with_tag(tag: u8, body: u64) -> Val {
        Val(body << 8 | tag as u64)
    }
    fn is_valid(&self) -> bool {
        VALID_TAGS.contains(&self.tag())
    }
}

pub struct U32Val(u32);

impl From<u32> for U32Val {
    fn from(v: u32) -> Self {
        U32Val(v)
    }
}
impl U32Val {
    pub fn to_val(&self) -> Val {
        Val((self.0 as u64) << 32 | TAG_U32 as u64)
    }
}

// ----------------------------------------------------------------------
// Symbols: up to nine characters of [_0-9A-Za-z] packed into a value.

fn symbol_code(c: u8) -> Option<u64> {
    match c {
        b'_' => Some(1),
        b'0'..=b'9' => Some(2 + (c - b'0') as u64),
        b'A'..=b'Z' => Some(12 + (c - b'A') as u64),
        b'a'..=b'z' => Some(38 + (c - b'a') as u64),
        _ => None,
    }
}
fn symbol_char(code: u64) -> u8 {
    match code {
        1 => b'_',
        2..=11 => b'0' + (code - 2) as u8,
        12..=37 => b'A' + (code - 12) as u8,
        _ => b'a' + (code - 38) as u8,
    }
}
fn valid_symbol(bytes: &[u8]) -> bool {
    bytes.len() <= 32 && bytes.iter().all(|&c| symbol_code(c).is_some())
}

pub struct SymbolSmall(Val);

impl SymbolSmall {
    pub fn try_from_str(s: &str) -> Result<SymbolSmall, HostError> {
        if s.len() > 9 || !valid_symbol(s.as_bytes()) {
            return Err(HostError::new(
                ScErrorType::Value,
                ScErrorCode::InvalidInput,
            ));
        }
        let packed = s
            .bytes()
            .fold(0u64, |acc, c| acc << 6 | symbol_code(c).unwrap());
        Ok(SymbolSmall(Val::with_tag(TAG_SYMBOL_SMALL, packed)))
    }
    pub fn to_val(&self) -> Val {
        self.0
    }
}

fn small_symbol_text(v: Val) -> Vec<u8> {
    let mut body = v.body();
    let mut out = Vec::new();
    while body != 0 {
        out.push(symbol_char(body & 63));
        body >>= 6;
    }
    out.reverse();
    out
}

pub struct Symbol(Val);

impl Symbol {
    pub fn try_from_small_str(s: &str) -> Result<Symbol, HostError> {
        Ok(Symbol(SymbolSmall::try_from_str(s)?.to_val()))
    }
}

// ----------------------------------------------------------------------
// Errors.

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum ScErrorType {
    WasmVm,
    Context,
    Value,
    Object,
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum ScErrorCode {
    IndexBounds,
    InvalidInput,
    MissingValue,
    UnexpectedType,
    UnexpectedSize,
}

#[derive(Debug)]
pub struct HostError {
    pub error: (ScErrorType, ScErrorCode),
}

impl HostError {
    fn new(ty: ScErrorType, code: ScErrorCode) -> HostError {
        HostError { error: (ty, code) }
    }
    pub fn result_matches_err<T>(
        res: Result<T, HostError>,
        e: (ScErrorType, ScErrorCode),
    ) -> bool {
        matches!(res, Err(err) if err.error == e)
    }
}

fn memory_bounds() -> HostError {
    HostError::new(ScErrorType::WasmVm, ScErrorCode::IndexBounds)
}
fn object_bounds() -> HostError {
    HostError::new(ScErrorType::Object, ScErrorCode::IndexBounds)
}
fn unexpected_type() -> HostError {
    HostError::new(ScErrorType::Value, ScErrorCode::UnexpectedType)
}

// ----------------------------------------------------------------------
// Host objects.

pub struct HostVec(Vec<Val>);

impl HostVec {
    pub fn from_vec(v: Vec<Val>) -> Result<HostVec, HostError> {
        Ok(HostVec(v))
    }
}

pub struct HostMap(Vec<(Val, Val)>);

impl HostMap {
    /// Keys ordered by their symbol text; a repeated key is refused.
    pub fn from_map(mut entries: Vec<(Val, Val)>, host: &Host) -> Result<HostMap, HostError> {
        let mut keyed = Vec::new();
        for (k, v) in entries.drain(..) {
            keyed.push((host.symbol_text(k)?, k, v));
        }
        keyed.sort_by(|a, b| a.0.cmp(&b.0));
        if keyed.windows(2).any(|w| w[0].0 == w[1].0) {
            return Err(HostError::new(
                ScErrorType::Object,
                ScErrorCode::InvalidInput,
            ));
        }
        Ok(HostMap(keyed.into_iter().map(|(_, k, v)| (k, v)).collect()))
    }
}

pub struct ScBytes(Vec<u8>);
pub struct ScString(Vec<u8>);
pub struct ScSymbol(Vec<u8>);

impl TryFrom<Vec<u8>> for ScBytes {
    type Error = HostError;
    fn try_from(v: Vec<u8>) -> Result<Self, HostError> {
        Ok(ScBytes(v))
    }
}
impl TryFrom<Vec<u8>> for ScString {
    type Error = HostError;
    fn try_from(v: Vec<u8>) -> Result<Self, HostError> {
        Ok(ScString(v))
    }
}
impl TryFrom<Vec<u8>> for ScSymbol {
    type Error = HostError;
    fn try_from(v: Vec<u8>) -> Result<Self, HostError> {
        if v.len() > 32 {
            return Err(HostError::new(
                ScErrorType::Value,
                ScErrorCode::UnexpectedSize,
            ));
        }
        Ok(ScSymbol(v))
    }
}

#[doc(hidden)]
pub enum Object {
    Vec(Vec<Val>),
    Map(Vec<(Val, Val)>),
    Bytes(Vec<u8>),
    String(Vec<u8>),
    Symbol(Vec<u8>),
}

/// What `Host::add_host_object` accepts.
pub trait HostObject {
    #[doc(hidden)]
    fn into_object(self) -> (u8, Object);
}
impl HostObject for HostVec {
    fn into_object(self) -> (u8, Object) {
        (TAG_VEC, Object::Vec(self.0))
    }
}
impl HostObject for HostMap {
    fn into_object(self) -> (u8, Object) {
        (TAG_MAP, Object::Map(self.0))
    }
}
impl HostObject for ScBytes {
    fn into_object(self) -> (u8, Object) {
        (TAG_BYTES, Object::Bytes(self.0))
    }
}
impl HostObject for ScString {
    fn into_object(self) -> (u8, Object) {
        (TAG_STRING, Object::String(self.0))
    }
}
impl HostObject for ScSymbol {
    fn into_object(self) -> (u8, Object) {
        (TAG_SYMBOL, Object::Symbol(self.0))
    }
}

// ----------------------------------------------------------------------
// The module emitter: records operations, encodes them as bytes.

pub struct Arity(pub u32);
pub struct LocalRef(pub u32);
pub enum Operand {
    Local(LocalRef),
}
#[derive(Clone, Copy)]
pub struct FunctionIndex(u32);

#[derive(Clone, Debug, PartialEq)]
pub enum Op {
    I32Const(i32),
    I64Const(i64),
    MemoryFill,
    I64Store8(u32),
    I64Store(u32),
    LocalGet(u32),
    Call(u32),
}

#[derive(Debug, Default)]
pub struct Module {
    pub imports: Vec<(String, String, u32)>,
    pub exports: Vec<(String, u32, Vec<Op>)>,
}

pub struct ModEmitter {
    module: Module,
}

impl ModEmitter {
    pub fn default_with_test_protocol() -> ModEmitter {
        ModEmitter {
            module: Module::default(),
        }
    }
    pub fn import_func(&mut self, module: &str, name: &str, arity: Arity) -> FunctionIndex {
        self.module
            .imports
            .push((module.to_string(), name.to_string(), arity.0));
        FunctionIndex(self.module.imports.len() as u32 - 1)
    }
    pub fn func(self, arity: Arity, _locals: u32) -> FuncEmitter {
        FuncEmitter {
            me: self,
            arity: arity.0,
            ops: Vec::new(),
        }
    }
    pub fn finish(self) -> Vec<u8> {
        encode(&self.module)
    }
}

pub struct FuncEmitter {
    me: ModEmitter,
    arity: u32,
    ops: Vec<Op>,
}

impl FuncEmitter {
    pub fn i32_const(&mut self, v: i32) {
        self.ops.push(Op::I32Const(v));
    }
    pub fn i64_const(&mut self, v: i64) {
        self.ops.push(Op::I64Const(v));
    }
    pub fn memory_fill(&mut self) {
        self.ops.push(Op::MemoryFill);
    }
    pub fn i64_store8(&mut self, offset: u32, _align: u32) {
        self.ops.push(Op::I64Store8(offset));
    }
    pub fn i64_store(&mut self, offset: u32, _align: u32) {
        self.ops.push(Op::I64Store(offset));
    }
    pub fn push(&mut self, operand: Operand) {
        let Operand::Local(LocalRef(i)) = operand;
        self.ops.push(Op::LocalGet(i));
    }
    pub fn call_func(&mut self, f: FunctionIndex) {
        self.ops.push(Op::Call(f.0));
    }
    pub fn finish_and_export(self, name: &str) -> ModEmitter {
        let mut me = self.me;
        me.module
            .exports
            .push((name.to_string(), self.arity, self.ops));
        me
    }
}

// Encoding: counts and lengths as little-endian u32, ops as a tag byte and
// a little-endian operand.
fn encode(m: &Module) -> Vec<u8> {
    fn put_u32(out: &mut Vec<u8>, v: u32) {
        out.extend_from_slice(&v.to_le_bytes());
    }
    fn put_str(out: &mut Vec<u8>, s: &str) {
        put_u32(out, s.len() as u32);
        out.extend_from_slice(s.as_bytes());
    }
    let mut out = b"lmem".to_vec();
    put_u32(&mut out, m.imports.len() as u32);
    for (module, name, arity) in &m.imports {
        put_str(&mut out, module);
        put_str(&mut out, name);
        put_u32(&mut out, *arity);
    }
    put_u32(&mut out, m.exports.len() as u32);
    for (name, arity, ops) in &m.exports {
        put_str(&mut out, name);
        put_u32(&mut out, *arity);
        put_u32(&mut out, ops.len() as u32);
        for op in ops {
            match op {
                Op::I32Const(v) => {
                    out.push(0);
                    out.extend_from_slice(&v.to_le_bytes());
                }
                Op::I64Const(v) => {
                    out.push(1);
                    out.extend_from_slice(&v.to_le_bytes());
                }
                Op::MemoryFill => out.push(2),
                Op::I64Store8(o) => {
                    out.push(3);
                    put_u32(&mut out, *o);
                }
                Op::I64Store(o) => {
                    out.push(4);
                    put_u32(&mut out, *o);
                }
                Op::LocalGet(i) => {
                    out.push(5);
                    put_u32(&mut out, *i);
                }
                Op::Call(f) => {
                    out.push(6);
                    put_u32(&mut out, *f);
                }
            }
        }
    }
    out
}

/// Reads back what `ModEmitter::finish` wrote; panics on anything else.
pub fn decode(bytes: &[u8]) -> Module {
    struct Reader<'a>(&'a [u8]);
    impl Reader<'_> {
        fn take(&mut self, n: usize) -> &[u8] {
            let (head, tail) = self.0.split_at(n);
            self.0 = tail;
            head
        }
        fn u32(&mut self) -> u32 {
            u32::from_le_bytes(self.take(4).try_into().unwrap())
        }
        fn string(&mut self) -> String {
            let n = self.u32() as usize;
            String::from_utf8(self.take(n).to_vec()).unwrap()
        }
    }
    let mut r = Reader(bytes);
    assert_eq!(r.take(4), b"lmem", "not a module of the stand-in emitter");
    let mut m = Module::default();
    for _ in 0..r.u32() {
        let module = r.string();
        let name = r.string();
        m.imports.push((module, name, r.u32()));
    }
    for _ in 0..r.u32() {
        let name = r.string();
        let arity = r.u32();
        let mut ops = Vec::new();
        for _ in 0..r.u32() {
            ops.push(match r.take(1)[0] {
                0 => Op::I32Const(i32::from_le_bytes(r.take(4).try_into().unwrap())),
                1 => Op::I64Const(i64::from_le_bytes(r.take(8).try_into().unwrap())),
                2 => Op::MemoryFill,
                3 => Op::I64Store8(r.u32()),
                4 => Op::I64Store(r.u32()),
                5 => Op::LocalGet(r.u32()),
                6 => Op::Call(r.u32()),
                t => panic!("unknown op {t}"),
            });
        }
        m.exports.push((name, arity, ops));
    }
    assert!(r.0.is_empty(), "trailing bytes after the module");
    m
}

// ----------------------------------------------------------------------
// Running an export.

pub const MEMORY_SIZE: usize = 65536;

/// A 64 KiB linear memory; every access outside it is a WasmVm
/// IndexBounds error.
pub struct Memory(pub Vec<u8>);

impl Memory {
    pub fn new(fill: u8) -> Memory {
        Memory(vec![fill; MEMORY_SIZE])
    }
    fn range(&self, pos: u64, len: u64) -> Result<std::ops::Range<usize>, HostError> {
        let end = pos.checked_add(len).ok_or_else(memory_bounds)?;
        if end > MEMORY_SIZE as u64 {
            return Err(memory_bounds());
        }
        Ok(pos as usize..end as usize)
    }
    pub fn read(&self, pos: u64, len: u64) -> Result<&[u8], HostError> {
        Ok(&self.0[self.range(pos, len)?])
    }
    pub fn write(&mut self, pos: u64, bytes: &[u8]) -> Result<(), HostError> {
        let r = self.range(pos, bytes.len() as u64)?;
        self.0[r].copy_from_slice(bytes);
        Ok(())
    }
    fn read_u64(&self, pos: u64) -> Result<u64, HostError> {
        Ok(u64::from_le_bytes(self.read(pos, 8)?.try_into().unwrap()))
    }
}

/// Runs export `name` of `module` with `args` as its parameters; every
/// call of an import goes to `import` with the import's (module, name)
/// and its arguments, and its result is pushed.
/// What a module's call of an import runs: module export, function export,
/// arguments and the memory.
pub type ImportFn<'a> = dyn FnMut(&str, &str, Vec<Val>, &mut Memory) -> Result<Val, HostError> + 'a;

pub fn run_export(
    module: &Module,
    name: &str,
    args: &[Val],
    memory: &mut Memory,
    import: &mut ImportFn,
) -> Result<Val, HostError> {
    let (_, arity, ops) = module
        .exports
        .iter()
        .find(|e| e.0 == name)
        .ok_or(HostError::new(
            ScErrorType::Context,
            ScErrorCode::MissingValue,
        ))?;
    if *arity as usize != args.len() {
        return Err(HostError::new(
            ScErrorType::WasmVm,
            ScErrorCode::UnexpectedSize,
        ));
    }
    fn pop(stack: &mut Vec<u64>) -> u64 {
        stack.pop().expect("operand stack underflow")
    }
    let mut stack: Vec<u64> = Vec::new();
    for op in ops {
        match *op {
            Op::I32Const(v) => stack.push(v as u32 as u64),
            Op::I64Const(v) => stack.push(v as u64),
            Op::MemoryFill => {
                let len = pop(&mut stack) as u32 as u64;
                let value = pop(&mut stack) as u8;
                let dest = pop(&mut stack) as u32 as u64;
                let r = memory.range(dest, len)?;
                memory.0[r].fill(value);
            }
            Op::I64Store8(offset) => {
                let value = pop(&mut stack);
                let addr = pop(&mut stack) as u32 as u64 + offset as u64;
                memory.write(addr, &[value as u8])?;
            }
            Op::I64Store(offset) => {
                let value = pop(&mut stack);
                let addr = pop(&mut stack) as u32 as u64 + offset as u64;
                memory.write(addr, &value.to_le_bytes())?;
            }
            Op::LocalGet(i) => stack.push(args[i as usize].get_payload()),
            Op::Call(f) => {
                let (m, n, arity) = &module.imports[f as usize];
                let at = stack
                    .len()
                    .checked_sub(*arity as usize)
                    .expect("too few operands");
                let call_args = stack.split_off(at).into_iter().map(Val).collect();
                stack.push(import(m, n, call_args, memory)?.get_payload());
            }
        }
    }
    Ok(Val(stack.pop().unwrap_or(Val::with_tag(TAG_VOID, 0).0)))
}

// ----------------------------------------------------------------------
// The host.

struct Contract {
    module: Module,
    memory: Memory,
}

pub struct Host {
    objects: RefCell<Vec<Object>>,
    contracts: RefCell<Vec<Contract>>,
    /// (module export, function export) → function name, from the
    /// example description.
    names: HashMap<(String, String), String>,
}

impl Host {
    pub fn test_host_with_recording_footprint() -> Host {
        let names = super::description::functions()
            .into_iter()
            .map(|f| ((f.module_export, f.export), f.name))
            .collect();
        Host {
            objects: RefCell::new(Vec::new()),
            contracts: RefCell::new(Vec::new()),
            names,
        }
    }

    pub fn enable_debug(&self) -> Result<(), HostError> {
        Ok(())
    }

    pub fn register_test_contract_wasm(&self, wasm: &[u8]) -> Val {
        let mut contracts = self.contracts.borrow_mut();
        contracts.push(Contract {
            module: decode(wasm),
            memory: Memory::new(0),
        });
        Val::with_tag(TAG_CONTRACT, contracts.len() as u64 - 1)
    }

    pub fn add_host_object<T: HostObject>(&self, object: T) -> Result<Val, HostError> {
        let (tag, object) = object.into_object();
        let mut objects = self.objects.borrow_mut();
        objects.push(object);
        Ok(Val::with_tag(tag, objects.len() as u64 - 1))
    }

    pub fn call(&self, contract: Val, func: Symbol, args: Val) -> Result<Val, HostError> {
        if contract.tag() != TAG_CONTRACT {
            return Err(unexpected_type());
        }
        let export = String::from_utf8(small_symbol_text(func.0)).unwrap();
        let args = match &*self.object(args, TAG_VEC)? {
            Object::Vec(v) => v.clone(),
            _ => unreachable!(),
        };
        let mut contracts = self.contracts.borrow_mut();
        let contract = &mut contracts[contract.body() as usize];
        run_export(
            &contract.module,
            &export,
            &args,
            &mut contract.memory,
            &mut |m, n, a, mem| {
                let name =
                    self.names
                        .get(&(m.to_string(), n.to_string()))
                        .ok_or(HostError::new(
                            ScErrorType::Context,
                            ScErrorCode::MissingValue,
                        ))?;
                self.call_host_function(name, &a, mem)
            },
        )
    }

    fn object(&self, v: Val, tag: u8) -> Result<std::cell::Ref<'_, Object>, HostError> {
        if v.tag() != tag {
            return Err(unexpected_type());
        }
        let objects = self.objects.borrow();
        if v.body() as usize >= objects.len() {
            return Err(HostError::new(
                ScErrorType::Object,
                ScErrorCode::MissingValue,
            ));
        }
        Ok(std::cell::Ref::map(objects, |o| &o[v.body() as usize]))
    }

    fn bytes_of(&self, v: Val) -> Result<Vec<u8>, HostError> {
        let tag = v.tag();
        if ![TAG_BYTES, TAG_STRING, TAG_SYMBOL].contains(&tag) {
            return Err(unexpected_type());
        }
        Ok(match &*self.object(v, tag)? {
            Object::Bytes(b) | Object::String(b) | Object::Symbol(b) => b.clone(),
            _ => unreachable!(),
        })
    }

    fn symbol_text(&self, v: Val) -> Result<Vec<u8>, HostError> {
        match v.tag() {
            TAG_SYMBOL_SMALL => Ok(small_symbol_text(v)),
            TAG_SYMBOL => self.bytes_of(v),
            _ => Err(unexpected_type()),
        }
    }

    fn symbol_from_bytes(&self, bytes: &[u8]) -> Result<Val, HostError> {
        if !valid_symbol(bytes) {
            return Err(HostError::new(
                ScErrorType::Value,
                ScErrorCode::InvalidInput,
            ));
        }
        if bytes.len() <= 9 {
            return Ok(
                SymbolSmall::try_from_str(std::str::from_utf8(bytes).unwrap())?.to_val(),
            );
        }
        self.add_host_object(ScSymbol(bytes.to_vec()))
    }

    /// The key texts that `len` slices at `pos` point at.
    fn keys_at(&self, mem: &Memory, pos: u64, len: u64) -> Result<Vec<Vec<u8>>, HostError> {
        mem.read(pos, len * 8)?;
        (0..len)
            .map(|i| {
                let slice = mem.read_u64(pos + 8 * i)?;
                Ok(mem.read(slice & 0xffff_ffff, slice >> 32)?.to_vec())
            })
            .collect()
    }

    /// `len` values at `pos`; a payload that is no value is invalid input.
    fn vals_at(mem: &Memory, pos: u64, len: u64) -> Result<Vec<Val>, HostError> {
        mem.read(pos, len * 8)?;
        (0..len)
            .map(|i| {
                let v = Val(mem.read_u64(pos + 8 * i)?);
                if v.is_valid() {
                    Ok(v)
                } else {
                    Err(HostError::new(
                        ScErrorType::Value,
                        ScErrorCode::InvalidInput,
                    ))
                }
            })
            .collect()
    }

    fn write_vals(mem: &mut Memory, pos: u64, vals: &[Val]) -> Result<(), HostError> {
        let bytes: Vec<u8> = vals
            .iter()
            .flat_map(|v| v.get_payload().to_le_bytes())
            .collect();
        mem.write(pos, &bytes)
    }

    fn call_host_function(
        &self,
        name: &str,
        a: &[Val],
        mem: &mut Memory,
    ) -> Result<Val, HostError> {
        let u32_arg = |i: usize| -> Result<u64, HostError> {
            let v = a[i];
            if v.tag() != TAG_U32 {
                return Err(unexpected_type());
            }
            Ok(v.get_payload() >> 32)
        };
        let void = Val::with_tag(TAG_VOID, 0);
        match name {
            "map_new_from_linear_memory" => {
                let (keys_pos, vals_pos, len) = (u32_arg(0)?, u32_arg(1)?, u32_arg(2)?);
                mem.read(keys_pos, len * 8)?;
                mem.read(vals_pos, len * 8)?;
                let keys = self.keys_at(mem, keys_pos, len)?;
                let vals = Self::vals_at(mem, vals_pos, len)?;
                let mut entries = Vec::new();
                for (k, v) in keys.iter().zip(vals) {
                    entries.push((self.symbol_from_bytes(k)?, v));
                }
                let map = HostMap::from_map(entries, self)?;
                self.add_host_object(map)
            }
            "symbol_index_in_linear_memory" => {
                let sym = self.symbol_text(a[0])?;
                let (pos, len) = (u32_arg(1)?, u32_arg(2)?);
                let keys = self.keys_at(mem, pos, len)?;
                match keys.iter().position(|k| *k == sym) {
                    Some(i) => Ok(U32Val::from(i as u32).to_val()),
                    None => Err(HostError::new(
                        ScErrorType::Object,
                        ScErrorCode::MissingValue,
                    )),
                }
            }
            "map_unpack_to_linear_memory" => {
                let (keys_pos, vals_pos, len) = (u32_arg(1)?, u32_arg(2)?, u32_arg(3)?);
                let entries = match &*self.object(a[0], TAG_MAP)? {
                    Object::Map(m) => m.clone(),
                    _ => unreachable!(),
                };
                if entries.len() as u64 != len {
                    return Err(HostError::new(
                        ScErrorType::Object,
                        ScErrorCode::UnexpectedSize,
                    ));
                }
                mem.read(keys_pos, len * 8)?;
                mem.read(vals_pos, len * 8)?;
                let keys = self.keys_at(mem, keys_pos, len)?;
                for (k, (mk, _)) in keys.iter().zip(&entries) {
                    if *k != self.symbol_text(*mk)? {
                        return Err(HostError::new(
                            ScErrorType::Object,
                            ScErrorCode::InvalidInput,
                        ));
                    }
                }
                let vals: Vec<Val> = entries.iter().map(|e| e.1).collect();
                Self::write_vals(mem, vals_pos, &vals)?;
                Ok(void)
            }
            "vec_new_from_linear_memory" => {
                let vals = Self::vals_at(mem, u32_arg(0)?, u32_arg(1)?)?;
                self.add_host_object(HostVec(vals))
            }
            "vec_unpack_to_linear_memory" => {
                let (pos, len) = (u32_arg(1)?, u32_arg(2)?);
                let vals = match &*self.object(a[0], TAG_VEC)? {
                    Object::Vec(v) => v.clone(),
                    _ => unreachable!(),
                };
                if vals.len() as u64 != len {
                    return Err(HostError::new(
                        ScErrorType::Object,
                        ScErrorCode::UnexpectedSize,
                    ));
                }
                Self::write_vals(mem, pos, &vals)?;
                Ok(void)
            }
            "bytes_new_from_linear_memory" => {
                let b = mem.read(u32_arg(0)?, u32_arg(1)?)?.to_vec();
                self.add_host_object(ScBytes(b))
            }
            "string_new_from_linear_memory" => {
                let b = mem.read(u32_arg(0)?, u32_arg(1)?)?.to_vec();
                self.add_host_object(ScString(b))
            }
            "symbol_new_from_linear_memory" => {
                let b = mem.read(u32_arg(0)?, u32_arg(1)?)?.to_vec();
                self.symbol_from_bytes(&b)
            }
            "bytes_copy_from_linear_memory" => {
                let mut b = self.bytes_of(a[0])?;
                let (b_pos, lm_pos, len) = (u32_arg(1)?, u32_arg(2)?, u32_arg(3)?);
                let from = mem.read(lm_pos, len)?;
                if b_pos > b.len() as u64 {
                    return Err(object_bounds());
                }
                let end = (b_pos + len).min(b.len() as u64) as usize;
                b.splice(b_pos as usize..end, from.iter().copied());
                self.add_host_object(ScBytes(b))
            }
            "bytes_copy_to_linear_memory"
            | "string_copy_to_linear_memory"
            | "symbol_copy_to_linear_memory" => {
                let b = self.bytes_of(a[0])?;
                let (b_pos, lm_pos, len) = (u32_arg(1)?, u32_arg(2)?, u32_arg(3)?);
                if b_pos + len > b.len() as u64 {
                    return Err(object_bounds());
                }
                mem.write(lm_pos, &b[b_pos as usize..(b_pos + len) as usize])?;
                Ok(void)
            }
            _ => Err(HostError::new(
                ScErrorType::Context,
                ScErrorCode::MissingValue,
            )),
        }
    }
}
