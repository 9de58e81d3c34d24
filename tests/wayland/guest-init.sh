#!/bin/sh
# PID 1 of the test bed's guest (installed in the image as /sbin/testbed-init), or a service of systemd in the
# guest that boots with systemd for a logind session (KWin). It mounts what the initramfs left
# out and the two 9p shares (the checkout read-only, the run's output folder writable), hands over to the runner
# on the share, so that changing the runner needs no new image, and powers the machine off whatever happens.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Under systemd (the KWin guest runs this as a service) the system is mounted already.
if [ $$ -eq 1 ]; then
  mountpoint -q /proc || mount -t proc proc /proc
  mountpoint -q /sys || mount -t sysfs sysfs /sys
  mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
  mkdir -p /dev/pts /dev/shm
  mount -t devpts -o gid=5,mode=620 devpts /dev/pts
  mount -t tmpfs -o mode=1777 tmpfs /dev/shm
  mount -t tmpfs -o mode=755 tmpfs /run
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  hostname testbed
  ip link set lo up
fi

echo "testbed: guest up"
modprobe -q 9pnet_virtio
modprobe -q 9p
mkdir -p /mnt/src /mnt/out
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,ro src /mnt/src &&
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 out /mnt/out &&
  [ -f /mnt/src/tests/wayland/guest/runner.sh ]; then
  bash /mnt/src/tests/wayland/guest/runner.sh
else
  echo "testbed: the shares did not mount or hold no tests/wayland/guest/runner.sh"
fi

echo "testbed: power off"
sync
umount /mnt/out 2>/dev/null
poweroff -f
