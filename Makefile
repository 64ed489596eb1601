# The two commands of the README: `make run` and `make test`. Each kind of build has its
# own folder under build/ with its own settings, so that going from one target to
# another rebuilds nothing that has not changed.
RUN_BUILD  ?= build/run
TEST_BUILD ?= build/test
ASAN       ?= build/sanitize
RELEASE    ?= build/release
CLANG      ?= build/clang
THREAD     ?= build/thread
BENCH      ?= build/bench
DEB        ?= build/deb
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CARDS      ?= cards
PREFIX     ?= /usr/local

# What each target needs is listed once, in debian/control; scripts/need-packages reads
# it and installs what is missing (with apt-get as root; otherwise it names the packages).
NEED = @scripts/need-packages

# The product alone for running and installing, as a user or a packager builds it: no
# tests, warnings not errors. The tests and CI build with warnings as errors; the tests
# are configured only for the targets that run them, so that `make run` needs no test
# packages.
RUN_OPTIONS  = -DBUILD_TESTING=OFF -DNORVELLA_WERROR=OFF
TEST_OPTIONS = -DBUILD_TESTING=ON -DNORVELLA_WERROR=ON

.PHONY: run test test-sanitize test-release test-clang test-thread check-format check-layers bench build install uninstall \
        deb deb-check clean

# One line per step; the configure and build output goes to a log, shown when a step fails.
RUN_LOG = $(RUN_BUILD)/make-run.log
run:
	$(NEED) run
	@mkdir -p $(RUN_BUILD) $(CARDS)
	@echo "Configuring $(RUN_BUILD)/"
	@cmake -S . -B $(RUN_BUILD) $(RUN_OPTIONS) >$(RUN_LOG) 2>&1 \
	  || { tail -n 40 $(RUN_LOG); echo "Configuring failed; the whole log is $(RUN_LOG)"; exit 1; }
	@echo "Building $(RUN_BUILD)/norvella"
	@cmake --build $(RUN_BUILD) -j $(JOBS) >>$(RUN_LOG) 2>&1 \
	  || { tail -n 40 $(RUN_LOG); echo "Building failed; the whole log is $(RUN_LOG)"; exit 1; }
	@echo "Starting norvella on the cards in $(CARDS)/"
	@$(RUN_BUILD)/norvella -C $(CARDS)

# The program in $(RUN_BUILD), not started.
build:
	$(NEED) run
	cmake -S . -B $(RUN_BUILD) $(RUN_OPTIONS) >/dev/null
	cmake --build $(RUN_BUILD) -j $(JOBS)

test:
	$(NEED) test
	cmake -S . -B $(TEST_BUILD) $(TEST_OPTIONS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The program, stripped (its debug information is of use only beside the build), and its
# manual page under $(PREFIX), staged below $(DESTDIR) when it is set.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(RUN_BUILD) --prefix $(PREFIX) --strip

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/norvella $(DESTDIR)$(PREFIX)/share/man/man1/norvella.1

# The same tests built with the address and undefined-behaviour sanitizers.
test-sanitize:
	$(NEED) test
	cmake -S . -B $(ASAN) $(TEST_OPTIONS) -DNORVELLA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

# The optimised build a packager makes, with its tests; the benchmarks are built too (not
# run), so that they keep compiling as the code changes.
test-release:
	$(NEED) test
	cmake -S . -B $(RELEASE) $(TEST_OPTIONS) -DCMAKE_BUILD_TYPE=Release -DNORVELLA_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

# The same tests built with clang++ and its address and undefined-behaviour sanitizers,
# so that the code stays portable between compilers and each compiler's sanitizers see it.
test-clang:
	$(NEED) test-clang
	CXX=clang++ cmake -S . -B $(CLANG) $(TEST_OPTIONS) -DNORVELLA_SANITIZE=ON >/dev/null
	cmake --build $(CLANG) -j $(JOBS)
	cd $(CLANG) && ctest --output-on-failure -j $(JOBS)

# The unit and sync tests built with the thread sanitizer, which fails a test at the first
# data race or lock-order inversion among the program's threads. The end-to-end tests
# are left out: they time the real binary, which runs several times slower under it.
test-thread:
	$(NEED) test
	cmake -S . -B $(THREAD) $(TEST_OPTIONS) -DNORVELLA_THREAD_SANITIZE=ON >/dev/null
	cmake --build $(THREAD) -j $(JOBS)
	cd $(THREAD) && ctest --output-on-failure -j $(JOBS) -LE e2e

# Fails when a subsystem includes one above it (the layers are listed in the script).
check-layers:
	scripts/check-layers

# Fails when a tracked source file differs from what .clang-format makes of it.
check-format:
	$(NEED) check-format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

bench:
	$(NEED) bench
	cmake -S . -B $(BENCH) -DBUILD_TESTING=OFF -DNORVELLA_BENCH=ON >/dev/null
	cmake --build $(BENCH) -j $(JOBS)
	cmake --build $(BENCH) --target run_bench

# The Debian package, source and binary, built from the tracked files as they stand in
# the work tree, in $(DEB)/ so that nothing lands beside the clone; the build runs the
# unit tests, and lintian must find nothing in it, pedantic notes included.
deb:
	$(NEED) deb
	rm -rf $(DEB) && mkdir -p $(DEB)/norvella
	git ls-files -z | xargs -0 tar -cf - | tar -xf - -C $(DEB)/norvella
	cd $(DEB)/norvella && dpkg-buildpackage -us -uc -j$(JOBS) >../build.log 2>&1 || { tail -n 40 ../build.log; exit 1; }
	lintian --info --pedantic --fail-on error,warning,info,pedantic $(DEB)/norvella_*.changes
	@ls $(DEB)/*.deb

# Installs the package for real (as root) and runs its autopkgtest (debian/tests) on this
# machine, checks what it put in place, then removes it and checks that nothing of it
# is left.
deb-check: deb
	dpkg-deb -c $(DEB)/norvella_*.deb > $(DEB)/contents.txt
	grep -q ' ./usr/bin/norvella$$' $(DEB)/contents.txt
	autopkgtest --output-dir $(DEB)/autopkgtest $(DEB)/norvella_*.dsc $(DEB)/norvella_*.deb -- null \
	  >$(DEB)/autopkgtest.log 2>&1 || { tail -n 40 $(DEB)/autopkgtest.log; exit 1; }
	norvella --version
	test -f /usr/share/man/man1/norvella.1.gz
	ls /usr/share/doc/norvella/README.md*
	dpkg --purge norvella >/dev/null
	! test -e /usr/bin/norvella && ! test -e /usr/share/man/man1/norvella.1.gz

clean:
	rm -rf $(RUN_BUILD) $(TEST_BUILD) $(ASAN) $(RELEASE) $(CLANG) $(THREAD) $(BENCH) $(DEB)
	-@rmdir build 2>/dev/null || true
