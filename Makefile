# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
ASAN    ?= build-sanitize
RELEASE ?= build-release
CLANG   ?= build-clang
DEB     ?= build-deb
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CARDS   ?= cards
PREFIX  ?= /usr/local
# The tests are configured only for the targets that run them, so that `make run`
# needs no test packages.
TESTING ?= OFF
# Warnings are errors for the tests and CI, not for a user's or a packager's build.
WERROR  ?= OFF

# Debian packages the build and the tests need, and a file each one provides.
RUN_PACKAGES  := cmake:/usr/bin/cmake g++:/usr/bin/g++ pkg-config:/usr/bin/pkg-config \
                 libncurses-dev:/usr/include/term.h libcairo2-dev:/usr/include/cairo/cairo.h \
                 fonts-dejavu-core:/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
                 libcups2-dev:/usr/include/cups/cups.h \
                 libpaper-dev:/usr/include/paper.h libxml2-dev:/usr/include/libxml2/libxml/parser.h \
                 libsqlite3-dev:/usr/include/sqlite3.h \
                 glabels-data:/usr/share/libglabels-3.0/templates/paper-sizes.xml
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev:/usr/include/gtest/gtest.h \
                 libvterm-dev:/usr/include/vterm.h tmux:/usr/bin/tmux poppler-utils:/usr/bin/pdfinfo \
                 radicale:/usr/bin/radicale vdirsyncer:/usr/bin/vdirsyncer khard:/usr/bin/khard \
                 xandikos:/usr/bin/xandikos curl:/usr/bin/curl \
                 python3-vobject:/usr/lib/python3/dist-packages/vobject/__init__.py \
                 cups:/usr/sbin/cupsd cups-client:/usr/sbin/lpadmin cups-ipp-utils:/usr/bin/ipptool \
                 neomutt:/usr/bin/neomutt
BENCH_PACKAGES := $(TEST_PACKAGES) libbenchmark-dev:/usr/include/benchmark/benchmark.h python3:/usr/bin/python3
# What building and checking the Debian package needs.
DEB_PACKAGES := $(RUN_PACKAGES) dpkg-dev:/usr/bin/dpkg-buildpackage debhelper:/usr/bin/dh \
                fakeroot:/usr/bin/fakeroot lintian:/usr/bin/lintian
# What CI adds: a second compiler and the formatter.
CI_PACKAGES := $(TEST_PACKAGES) clang:/usr/bin/clang++ clang-format:/usr/bin/clang-format

.PHONY: run test test-sanitize test-release test-clang check-format check-layers bench build install uninstall \
        deb deb-check deps-run deps-test deps-bench deps-ci deps-deb clean

# One line per step; the configure and build output goes to a log, shown when a step fails.
RUN_LOG = $(BUILD)/make-run.log
run: deps-run
	@mkdir -p $(BUILD) $(CARDS)
	@echo "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) -DBUILD_TESTING=$(TESTING) -DNORVELLA_WERROR=$(WERROR) >$(RUN_LOG) 2>&1 \
	  || { tail -n 40 $(RUN_LOG); echo "Configuring failed; the whole log is $(RUN_LOG)"; exit 1; }
	@echo "Building $(BUILD)/norvella"
	@cmake --build $(BUILD) -j $(JOBS) >>$(RUN_LOG) 2>&1 \
	  || { tail -n 40 $(RUN_LOG); echo "Building failed; the whole log is $(RUN_LOG)"; exit 1; }
	@echo "Starting norvella on the cards in $(CARDS)/"
	@$(BUILD)/norvella -C $(CARDS)

build:
	cmake -S . -B $(BUILD) -DBUILD_TESTING=$(TESTING) -DNORVELLA_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: TESTING = ON
test: WERROR = ON
test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program and its manual page under $(PREFIX), staged below $(DESTDIR) when it is set.
install: deps-run build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/norvella $(DESTDIR)$(PREFIX)/share/man/man1/norvella.1

# The same tests built with the address and undefined-behaviour sanitizers.
test-sanitize: deps-test
	cmake -S . -B $(ASAN) -DNORVELLA_SANITIZE=ON -DNORVELLA_WERROR=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

# The Debian package, built from the tracked files as they stand in the work tree, in
# $(DEB)/ so that nothing lands beside the clone; lintian must find no error in it.
deb: deps-deb
	rm -rf $(DEB) && mkdir -p $(DEB)/norvella
	git ls-files -z | xargs -0 tar -cf - | tar -xf - -C $(DEB)/norvella
	cd $(DEB)/norvella && dpkg-buildpackage -us -uc -b >../build.log 2>&1 || { tail -n 40 ../build.log; exit 1; }
	lintian --fail-on error $(DEB)/norvella_*.changes
	@ls $(DEB)/*.deb

# Installs the package for real (as root), checks what it put in place and that the
# program runs, then removes it and checks that nothing of it is left.
deb-check: deb
	dpkg-deb -c $(DEB)/norvella_*.deb > $(DEB)/contents.txt
	grep -q ' ./usr/bin/norvella$$' $(DEB)/contents.txt
	apt-get install -y -qq ./$(DEB)/norvella_*.deb >/dev/null
	norvella --version
	test -f /usr/share/man/man1/norvella.1.gz
	ls /usr/share/doc/norvella/README.md*
	dpkg --purge norvella >/dev/null
	! test -e /usr/bin/norvella && ! test -e /usr/share/man/man1/norvella.1.gz

# The optimised build a packager makes, with its tests; the benchmarks are built too (not
# run), so that they keep compiling as the code changes.
test-release: deps-test
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DNORVELLA_WERROR=ON -DNORVELLA_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

# The same tests built with clang++, so that the code stays portable between compilers.
test-clang: deps-ci
	CXX=clang++ cmake -S . -B $(CLANG) -DNORVELLA_WERROR=ON >/dev/null
	cmake --build $(CLANG) -j $(JOBS)
	cd $(CLANG) && ctest --output-on-failure -j $(JOBS)

# Fails when a subsystem includes one above it (the layers are listed in the script).
check-layers:
	scripts/check-layers

# Fails when a tracked source file differs from what .clang-format makes of it.
check-format: deps-ci
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

bench: deps-bench
	cmake -S . -B $(BUILD) -DNORVELLA_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD) --target run_bench

deps-run:
	@scripts/need-packages $(RUN_PACKAGES)
deps-test:
	@scripts/need-packages $(TEST_PACKAGES)
deps-bench:
	@scripts/need-packages $(BENCH_PACKAGES)
deps-ci:
	@scripts/need-packages $(CI_PACKAGES)
deps-deb:
	@scripts/need-packages $(DEB_PACKAGES)

clean:
	rm -rf $(BUILD) $(ASAN) $(RELEASE) $(CLANG) $(DEB)
