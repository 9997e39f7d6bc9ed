#!/bin/bash
# A tournament and the statistics of a folder of archives on 4 nodes of a Slurm cluster, 16 ranks
# each with 2 cores. Every node must see the input under the same path (a shared file system).
#   sbatch dist/veldramor-mpi.sbatch
#SBATCH --job-name=veldramor
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=4
#SBATCH --cpus-per-task=2
#SBATCH --time=01:00:00
#SBATCH --output=veldramor-%j.log
set -euo pipefail

input=${INPUT:-$HOME/archives}
# --threads: each rank runs its battles on the cores Slurm gave its task.
srun veldramor-mpi tournament "$input" --a AAA00001,BBB00002,CCC00003 --battles 100000 \
    --seed 1 --threads "$SLURM_CPUS_PER_TASK" >tournament.tsv
srun veldramor-mpi stats "$input" --verbose >stats.tsv
