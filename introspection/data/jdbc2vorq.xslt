<?xml version="1.0" encoding="UTF-8"?>
<!--
  One data-source descriptor (config/jdbc/*.xml) to one node template of type
  "zqj.wls.JdbcDataSource", written as JSON text followed by a comma:
    "zqj.wls.JdbcDataSource-<name>":{"id":...,"name":...,"type":...,"properties":{...},...},
  The data-source generator puts the data source's targets in place of "<name>_TARGET_PLACEHOLDER".
  Where an element may occur more than once, the first occurrence counts.
-->
<xsl:stylesheet version="2.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:c="http://xmlns.oracle.com/weblogic/jdbc-data-source"
    xmlns:json="urn:vorq:introspection:json"
    xmlns:f="urn:vorq:introspection:jdbc"
    exclude-result-prefixes="#all">

  <xsl:output method="text" encoding="UTF-8"/>

  <!--
    JSON strings, escaped as the program's JSON writer escapes them: quote, backslash and the
    short escapes, every other control character below U+0020, "<", ">", "&", U+2028 and U+2029
    as \uXXXX, everything else as it is. The driver looks for names that it escaped with that
    writer (a cluster's product placeholder, a data source's targets) in this stylesheet's output.
    The four domain stylesheets (config2vorq, config2model, jdbc2vorq, jms2vorq) hold these two
    functions word for word: each is written to the working directory and may be replaced by a
    user's copy on its own, so none can include a shared file.
  -->
  <xsl:function name="json:string" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="concat('&quot;',
        if (matches($text, '[&quot;\\&lt;&gt;&amp;&#x2028;&#x2029;\p{Cc}]'))
        then string-join(for $c in string-to-codepoints($text) return json:escape($c), '')
        else $text, '&quot;')"/>
  </xsl:function>

  <xsl:function name="json:escape" as="xs:string">
    <xsl:param name="c" as="xs:integer"/>
    <xsl:choose>
      <xsl:when test="$c = 34">\"</xsl:when>
      <xsl:when test="$c = 92">\\</xsl:when>
      <xsl:when test="$c = 8">\b</xsl:when>
      <xsl:when test="$c = 12">\f</xsl:when>
      <xsl:when test="$c = 10">\n</xsl:when>
      <xsl:when test="$c = 13">\r</xsl:when>
      <xsl:when test="$c = 9">\t</xsl:when>
      <xsl:when test="$c lt 32 or $c = (38, 60, 62, 8232, 8233)">
        <xsl:sequence select="concat('\u', string-join(for $shift in (4096, 256, 16, 1)
            return substring('0123456789abcdef', ($c idiv $shift) mod 16 + 1, 1), ''))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:sequence select="codepoints-to-string($c)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <xsl:function name="json:member" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="json" as="xs:string"/>
    <xsl:sequence select="concat(json:string($key), ':', $json)"/>
  </xsl:function>

  <xsl:function name="json:object" as="xs:string">
    <xsl:param name="members" as="xs:string*"/>
    <xsl:sequence select="concat('{', string-join($members, ','), '}')"/>
  </xsl:function>

  <xsl:function name="json:array" as="xs:string">
    <xsl:param name="items" as="xs:string*"/>
    <xsl:sequence select="concat('[', string-join($items, ','), ']')"/>
  </xsl:function>

  <!-- The value wrapper {"_value": text}. -->
  <xsl:function name="json:value" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="json:object(json:member('_value', json:string($text)))"/>
  </xsl:function>

  <!-- "key":{"_value": text of the first node}, or nothing when there is no node. -->
  <xsl:function name="json:optional" as="xs:string?">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then json:member($key, json:value(string($nodes[1]))) else ()"/>
  </xsl:function>

  <!-- End of the JSON text helpers. -->

  <!--
    A driver property's value, taken from its value element only (empty when there is none). A
    clear-text value of a property whose name speaks of a password is never copied: "?" marks it.
    Encrypted values ("{AES256}...") and empty ones are kept as the descriptor holds them.
  -->
  <xsl:function name="f:property-value" as="xs:string">
    <xsl:param name="property" as="element(c:property)"/>
    <xsl:variable name="clear" select="$property/c:value[1]"/>
    <xsl:choose>
      <xsl:when test="contains(lower-case($property/c:name[1]), 'password') and string($clear) != ''
                      and not(matches($clear, '^\{[A-Za-z0-9]+\}'))">
        <xsl:sequence select="'?'"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:sequence select="string($clear)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <xsl:template match="/">
    <xsl:variable name="ds" select="c:jdbc-data-source[1]"/>
    <xsl:variable name="name" select="string($ds/c:name[1])"/>
    <xsl:variable name="key" select="concat('zqj.wls.JdbcDataSource-', $name)"/>
    <xsl:variable name="pool" select="$ds/c:jdbc-connection-pool-params[1]"/>
    <xsl:variable name="params" select="$ds/c:jdbc-data-source-params[1]"/>
    <xsl:variable name="driver" select="$ds/c:jdbc-driver-params[1]"/>
    <xsl:variable name="oracle" select="$ds/c:jdbc-oracle-params[1]"/>
    <xsl:variable name="user"
        select="($driver/c:properties/c:property[string(c:name[1]) = 'user'])[1]"/>

    <xsl:variable name="properties" as="xs:string*">
      <xsl:sequence select="json:member('jdbcConnectionPoolParams', json:object((
          json:optional('capacityIncrement', $pool/c:capacity-increment),
          json:optional('connectionCreationRetryFrequencySeconds',
                        $pool/c:connection-creation-retry-frequency-seconds),
          json:optional('initialCapacity', $pool/c:initial-capacity),
          json:optional('maxCapacity', $pool/c:max-capacity),
          json:optional('minCapacity', $pool/c:min-capacity),
          json:optional('removeInfectedConnections', $pool/c:remove-infected-connections),
          json:optional('secondsToTrustAnIdlePoolConnection',
                        $pool/c:seconds-to-trust-an-idle-pool-connection),
          json:optional('testConnectionsOnReserve', $pool/c:test-connections-on-reserve),
          json:optional('testFrequencySeconds', $pool/c:test-frequency-seconds),
          json:member('testTableName', json:value(string($pool/c:test-table-name[1]))))))"/>
      <xsl:sequence select="json:member('jdbcDataSourceParams', json:object((
          json:optional('algorithmType', $params/c:algorithm-type),
          json:optional('dataSources', $params/c:data-source-list),
          json:optional('failoverRequestIfBusy', $params/c:failover-request-if-busy),
          json:optional('globalTransactionsProtocol', $params/c:global-transactions-protocol),
          json:member('jndiName', json:value(string($params/c:jndi-name[1]))))))"/>
      <!-- A multi data source (one with an algorithm type) has no driver properties of its own. -->
      <xsl:variable name="single" select="empty($params/c:algorithm-type)"/>
      <xsl:sequence select="json:member('jdbcDriverParams', json:object((
          json:optional('driverName', $driver/c:driver-name),
          json:optional('url', $driver/c:url),
          if ($single) then json:member('param', json:array(
              for $p in $driver/c:properties/c:property[string(c:name[1]) != 'user']
              return json:object((json:member('vorqId', json:value(string($p/c:name[1]))),
                                  json:member('value', json:value(f:property-value($p)))))))
          else (),
          if ($single)
          then json:member('password', json:value('${[zqj.def.Product-rcu].param[db-password]}'))
          else ())))"/>
      <xsl:if test="exists($oracle)">
        <xsl:sequence select="json:member('jdbcOracleParams', json:object((
            json:member('fanEnabled', json:value(string($oracle/c:fan-enabled[1]))),
            json:member('onsNodes', json:value(string($oracle/c:ons-node-list[1]))))))"/>
      </xsl:if>
      <xsl:sequence select="if (exists($user))
                            then json:member('username', json:value(string($user/c:value[1])))
                            else ()"/>
      <xsl:sequence select="json:member('vorqId', json:value($name)),
                            json:member('name', json:value($name)),
                            json:member('target', json:value(concat($name, '_TARGET_PLACEHOLDER')))"/>
    </xsl:variable>

    <xsl:value-of select="concat(json:member($key, json:object((
        json:member('id', json:string($key)),
        json:member('name', json:string($name)),
        json:member('type', json:string('zqj.wls.JdbcDataSource')),
        json:member('properties', json:object($properties)),
        json:member('requirements', '{}'),
        json:member('capabilities', '{}')))), ',')"/>
  </xsl:template>

</xsl:stylesheet>
