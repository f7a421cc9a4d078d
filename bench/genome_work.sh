# Sourced by the comparison scripts that read a whole genome: makes a scratch folder ($work, gone
# when the script ends), puts the genome there as $work/genome.gbk (decompressed when it is a .gz
# file; a FASTA file keeps its content under that name, both sides find its format from it) and
# says what it is. The default genome is E. coli K-12 (4.6 Mb, an 11 MB file) from the
# test data.
#   source "$here/bench/genome_work.sh" [genome.gbk or .gbk.gz]
genome=${1:-$here/tests/data/sequence/cct-NC_000913.gbk.gz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$genome" in
  *.gz) gzip -dc "$genome" > "$work/genome.gbk" ;;
  *) cp "$genome" "$work/genome.gbk" ;;
esac
case "$(head -c 1 "$work/genome.gbk")" in
  ">") echo "genome: FASTA $(head -1 "$work/genome.gbk" | cut -c2- | cut -d' ' -f1)," \
            "$(grep -v '^>' "$work/genome.gbk" | tr -d '\n' | wc -c) bp, file $(( $(stat -c %s "$work/genome.gbk") / 1024 )) KB" ;;
  *) echo "genome: $(head -1 "$work/genome.gbk" | tr -s ' ' | cut -d' ' -f2-3) bp," \
          "file $(( $(stat -c %s "$work/genome.gbk") / 1024 )) KB" ;;
esac
