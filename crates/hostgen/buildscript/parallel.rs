//! Runs the compiles in parallel within cargo's job limit.

use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

use crate::jobserver::Client;

/// Cargo's jobserver, if this build script was given one.
pub struct Jobs {
    client: Option<Client>,
    limit: usize,
}

impl Jobs {
    /// Takes the jobserver that cargo hands build scripts, and the job count
    /// it allows (`NUM_JOBS`, else one per core).
    ///
    /// # Safety
    /// Call once, first thing in `main`: the jobserver's descriptors are
    /// inherited ones, which must not have been closed or reused yet.
    pub unsafe fn from_env() -> Jobs {
        let client = unsafe { Client::from_env() };
        let limit = std::env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse::<usize>().ok())
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1)
            .max(1);
        Jobs { client, limit }
    }

    /// How many jobs may run at once at most.
    pub fn limit(&self) -> usize {
        self.limit
    }

    /// Runs `job(i)` for every `i` in `0..count`. The first thread runs on
    /// the job slot that cargo gave this script; every further thread takes a
    /// jobserver slot for each job it runs, so the whole build keeps to
    /// `cargo build -j N`. Without a jobserver, up to the job count run at once.
    pub fn run<F: Fn(usize) + Sync>(&self, count: usize, job: F) {
        let next = AtomicUsize::new(0);
        let take = || {
            let i = next.fetch_add(1, Ordering::Relaxed);
            (i < count).then_some(i)
        };
        let threads = self.limit.min(count);
        thread::scope(|scope| {
            for _ in 1..threads {
                let (take, job, client) = (&take, &job, self.client.as_ref());
                scope.spawn(move || loop {
                    // A slot per job; without one the first thread carries on.
                    let token = match client.map(Client::acquire) {
                        Some(Some(token)) => Some(token),
                        Some(None) => break,
                        None => None,
                    };
                    let Some(i) = take() else { break };
                    job(i);
                    drop(token);
                });
            }
            while let Some(i) = take() {
                job(i);
            }
        });
    }
}
