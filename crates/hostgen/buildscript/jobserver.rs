//! A client of the jobserver that cargo (or make) hands a build script, so
//! that the engine's compiles take job slots from it like every other job of
//! the build. On Unix the slots are bytes in a pipe or a named FIFO, named by
//! `--jobserver-auth=` (or the older `--jobserver-fds=`) in `CARGO_MAKEFLAGS`
//! (`MAKEFLAGS`, `MFLAGS`); this needs nothing beyond the standard library.
//! On Windows the slots are a named semaphore, taken through the `jobserver`
//! crate.

/// The jobserver setting of the first of the variables that has one: the
/// text after the last `--jobserver-auth=` or `--jobserver-fds=` in it.
pub fn auth_from_flags(flags: &str) -> Option<&str> {
    let mut last = None;
    for word in flags.split_ascii_whitespace() {
        if let Some(auth) = word
            .strip_prefix("--jobserver-auth=")
            .or(word.strip_prefix("--jobserver-fds="))
        {
            last = Some(auth);
        }
    }
    last
}

/// A Unix jobserver's two ends: a pair of inherited descriptors (`R,W`) or
/// a FIFO's path (`fifo:PATH`).
#[derive(Debug, PartialEq)]
pub enum Auth<'a> {
    Fds(i32, i32),
    Fifo(&'a str),
}

pub fn parse_auth(auth: &str) -> Option<Auth<'_>> {
    if let Some(path) = auth.strip_prefix("fifo:") {
        return (!path.is_empty()).then_some(Auth::Fifo(path));
    }
    let (r, w) = auth.split_once(',')?;
    let (r, w) = (r.parse().ok()?, w.parse().ok()?);
    (r >= 0 && w >= 0).then_some(Auth::Fds(r, w))
}

#[cfg(unix)]
mod imp {
    use super::{auth_from_flags, parse_auth, Auth};
    use std::fs::{File, OpenOptions};
    use std::io::{ErrorKind, Read, Write};
    use std::mem::ManuallyDrop;
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::FromRawFd;
    use std::time::Duration;

    /// How long to wait before reading a non-blocking pipe again.
    const POLL: Duration = Duration::from_millis(5);

    pub struct Client {
        // Inherited descriptors are never closed by this process: they stay
        // the parent's.
        read: ManuallyDrop<File>,
        write: ManuallyDrop<File>,
    }

    /// One job slot, given back when dropped.
    pub struct Token<'a> {
        client: &'a Client,
        byte: u8,
    }

    impl Drop for Token<'_> {
        fn drop(&mut self) {
            let _ = (&*self.client.write).write_all(&[self.byte]);
        }
    }

    impl Client {
        /// # Safety
        /// The descriptors a jobserver names are inherited ones: call this
        /// before the process opens any file, so that they are still the
        /// parent's.
        pub unsafe fn from_env() -> Option<Client> {
            let mut flags = None;
            for var in ["CARGO_MAKEFLAGS", "MAKEFLAGS", "MFLAGS"] {
                if let Ok(value) = std::env::var(var) {
                    if auth_from_flags(&value).is_some() {
                        flags = Some(value);
                        break;
                    }
                }
            }
            match parse_auth(auth_from_flags(&flags?)?)? {
                Auth::Fifo(path) => {
                    let fifo = OpenOptions::new().read(true).write(true).open(path).ok()?;
                    let write = fifo.try_clone().ok()?;
                    Some(Client {
                        read: ManuallyDrop::new(fifo),
                        write: ManuallyDrop::new(write),
                    })
                }
                Auth::Fds(r, w) => {
                    // SAFETY: per this function's contract; a descriptor
                    // that is not open or not a pipe is left alone (wrapped
                    // without ever being closed) and no jobserver is used.
                    let read = ManuallyDrop::new(unsafe { File::from_raw_fd(r) });
                    let write = ManuallyDrop::new(unsafe { File::from_raw_fd(w) });
                    let is_pipe = |f: &File| f.metadata().is_ok_and(|m| m.file_type().is_fifo());
                    (is_pipe(&read) && is_pipe(&write)).then_some(Client { read, write })
                }
            }
        }

        /// Waits for a free slot; `None` when the jobserver cannot be read.
        pub fn acquire(&self) -> Option<Token<'_>> {
            let mut byte = [0u8];
            loop {
                match (&*self.read).read(&mut byte) {
                    Ok(1) => {
                        return Some(Token {
                            client: self,
                            byte: byte[0],
                        })
                    }
                    Ok(_) => return None,
                    Err(e) if e.kind() == ErrorKind::Interrupted => {}
                    // A pipe left non-blocking by the parent: poll gently.
                    Err(e) if e.kind() == ErrorKind::WouldBlock => std::thread::sleep(POLL),
                    Err(_) => return None,
                }
            }
        }
    }
}

#[cfg(windows)]
mod imp {
    pub struct Client(jobserver::Client);
    pub struct Token(#[allow(dead_code)] jobserver::Acquired);

    impl Client {
        /// # Safety
        /// As `jobserver::Client::from_env`: call it first thing in `main`.
        pub unsafe fn from_env() -> Option<Client> {
            unsafe { jobserver::Client::from_env() }.map(Client)
        }

        pub fn acquire(&self) -> Option<Token> {
            self.0.acquire().ok().map(Token)
        }
    }
}

#[cfg(any(unix, windows))]
pub use imp::Client;

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn jobserver_settings() {
        let cases = [
            (
                "-j --jobserver-fds=3,4 --jobserver-auth=3,4",
                Some(Auth::Fds(3, 4)),
            ),
            (
                "-j4 --jobserver-auth=fifo:/tmp/GMfifo12",
                Some(Auth::Fifo("/tmp/GMfifo12")),
            ),
            // make passes its flags on; the last setting is the one in force.
            (
                "--jobserver-auth=3,4 -- --jobserver-auth=7,8",
                Some(Auth::Fds(7, 8)),
            ),
            ("-j8", None),
            ("--jobserver-auth=3", None),
            ("--jobserver-auth=-1,-1", None),
            ("--jobserver-auth=fifo:", None),
        ];
        for (flags, want) in cases {
            assert_eq!(
                auth_from_flags(flags).and_then(parse_auth),
                want,
                "{flags:?}"
            );
        }
    }

    #[cfg(unix)]
    #[test]
    fn slots_come_from_the_fifo_and_go_back() {
        use std::io::{Read, Write};
        let path = std::env::temp_dir().join(format!("hostgen-js-{}", std::process::id()));
        let _ = std::fs::remove_file(&path);
        let made = std::process::Command::new("mkfifo").arg(&path).status();
        if !made.is_ok_and(|s| s.success()) {
            return; // no mkfifo here: the settings test still ran
        }
        let mut fifo = std::fs::OpenOptions::new()
            .read(true)
            .write(true)
            .open(&path)
            .unwrap();
        fifo.write_all(b"+").unwrap();
        std::env::set_var(
            "CARGO_MAKEFLAGS",
            format!("-j2 --jobserver-auth=fifo:{}", path.display()),
        );
        let client = unsafe { Client::from_env() }.expect("a client");
        let token = client.acquire().expect("the one slot");
        drop(token);
        let mut back = [0u8];
        fifo.read_exact(&mut back).unwrap();
        assert_eq!(&back, b"+", "the slot's byte is written back");
        std::fs::remove_file(&path).unwrap();
    }
}
